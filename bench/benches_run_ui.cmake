# The server's run windows under load, on the offscreen platform: the
# session window's longest event-loop stall with 500 stations, the archive
# window on a million participant lines. A program of its own, since it
# needs a QApplication: build/bench/quizora_bench_ui.
add_executable(quizora_bench_ui ${CMAKE_CURRENT_LIST_DIR}/bench_run_ui.cpp)
target_link_libraries(quizora_bench_ui PRIVATE quizsrv_ui quizsrv_core quizora_options
                      benchmark::benchmark)
