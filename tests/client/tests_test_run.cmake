# Tests of this area: quizora_add_test(...) lines.
quizora_add_test(test_test_run
  SOURCES question_view_test.cpp records_test.cpp end_window_test.cpp test_run_test.cpp
          test_run_outage_test.cpp
  LIBS quizcln_core quizsrv_core)
