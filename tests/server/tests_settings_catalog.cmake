# Tests of this area: quizora_add_test(...) lines.
quizora_add_test(test_settings_catalog
  SOURCES settings_paths_test.cpp server_settings_test.cpp sample_tests_test.cpp
          catalog_selection_test.cpp question_list_test.cpp catalog_test.cpp catalog_rules_test.cpp
  LIBS quizsrv_core)
quizora_add_test(test_console SOURCES console_test.cpp LIBS quizsrv_core)
