# Report and archive benchmark sources (relative to bench/).
set(REPORTS_BENCH_SOURCES)
