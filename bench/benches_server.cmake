# Server engine benchmark sources (relative to bench/).
set(SERVER_BENCH_SOURCES bench_poll.cpp bench_registration.cpp bench_start_test.cpp bench_editor.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/benches_reports.cmake)
list(APPEND SERVER_BENCH_SOURCES ${REPORTS_BENCH_SOURCES})
include(${CMAKE_CURRENT_LIST_DIR}/benches_archive.cmake)
list(APPEND SERVER_BENCH_SOURCES ${ARCHIVE_BENCH_SOURCES})
include(${CMAKE_CURRENT_LIST_DIR}/benches_workbooks.cmake)
list(APPEND SERVER_BENCH_SOURCES ${WORKBOOKS_BENCH_SOURCES})
