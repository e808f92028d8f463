# The pupil's station with its windows, on the offscreen platform: start to
# the registration window, switching questions with large illustrations,
# memory over a 100-question test. A program of its own, since it needs a
# QApplication: build/bench/quizora_bench_station_ui. The process start is
# measured by station_start.sh.
add_executable(quizora_bench_station_ui ${CMAKE_CURRENT_LIST_DIR}/bench_station_ui.cpp)
target_include_directories(quizora_bench_station_ui PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui)
target_link_libraries(quizora_bench_station_ui PRIVATE quizcln_ui quizsrv_core quizora_options
                      benchmark::benchmark)
