# Archive benchmark sources (relative to bench/).
set(ARCHIVE_BENCH_SOURCES bench_archive.cpp)
