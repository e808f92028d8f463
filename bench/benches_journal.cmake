# The station's journal: its write after an answer and a station started
# again to its first question. build/bench/quizora_bench_journal
add_executable(quizora_bench_journal ${CMAKE_CURRENT_LIST_DIR}/bench_journal.cpp)
target_include_directories(quizora_bench_journal PRIVATE ${PROJECT_SOURCE_DIR}/tests/client)
target_link_libraries(quizora_bench_journal PRIVATE quizcln_core quizora_options
                      benchmark::benchmark_main)
