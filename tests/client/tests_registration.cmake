# Tests of this area: quizora_add_test(...) lines.
quizora_add_test(test_registration
  SOURCES station_settings_test.cpp test_list_test.cpp registration_test.cpp
  LIBS quizcln_core quizsrv_core)
