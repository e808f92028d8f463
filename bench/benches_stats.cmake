# Item statistics benchmark sources (relative to bench/).
set(STATS_BENCH_SOURCES bench_stats.cpp)
