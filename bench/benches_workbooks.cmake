# Workbook benchmark sources (relative to bench/).
set(WORKBOOKS_BENCH_SOURCES bench_workbooks.cpp)
