# Server engine benchmark sources (relative to bench/).
set(SERVER_BENCH_SOURCES bench_poll.cpp bench_start_test.cpp)
