# Bank export benchmark sources (relative to bench/).
set(BANKS_EXPORT_BENCH_SOURCES bench_banks_export.cpp)
