# Question bank benchmark sources (relative to bench/).
set(BANKS_BENCH_SOURCES bench_banks.cpp)
