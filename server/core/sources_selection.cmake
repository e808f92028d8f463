# Sources of this area (paths relative to server/core/).
set(SELECTION_SOURCES
  multi_test.cpp multi_test.h
  multi_test_file.cpp multi_test_file.h
  question_selection.cpp question_selection.h
  run_question_list.cpp run_question_list.h
)
