# Tests of this area: quizora_add_test(...) lines.
quizora_add_test(test_selection
  SOURCES question_selection_test.cpp run_question_list_test.cpp multi_test_file_test.cpp
          multi_test_test.cpp
  LIBS quizsrv_core)
