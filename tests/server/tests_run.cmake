# Tests of this area: quizora_add_test(...) lines.
quizora_add_test(test_run
  SOURCES results_report_test.cpp run_session_test.cpp registration_poll_test.cpp
  LIBS quizsrv_core quizcln_core)
