# Server engine benchmark sources (relative to bench/).
set(SERVER_BENCH_SOURCES bench_poll.cpp bench_start_test.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/benches_reports.cmake)
list(APPEND SERVER_BENCH_SOURCES ${REPORTS_BENCH_SOURCES})
