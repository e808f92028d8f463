# The teacher's catalog window on the offscreen platform: start on a root of
# 500 tests, opening and scrolling a test of 10,000 questions. A program of
# its own, since it needs a QApplication: build/bench/quizora_bench_catalog_ui.
add_executable(quizora_bench_catalog_ui ${CMAKE_CURRENT_LIST_DIR}/bench_catalog_ui.cpp)
target_link_libraries(quizora_bench_catalog_ui PRIVATE quizsrv_ui quizsrv_core quizora_options
                      benchmark::benchmark)
