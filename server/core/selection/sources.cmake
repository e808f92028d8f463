# Sources of this area (paths relative to server/core/).
list(APPEND QUIZSRV_CORE_SOURCES
  selection/multi_test.cpp
  selection/multi_test.h
  selection/multi_test_file.cpp
  selection/multi_test_file.h
  selection/question_selection.cpp
  selection/question_selection.h
  selection/run_question_list.cpp
  selection/run_question_list.h
)
