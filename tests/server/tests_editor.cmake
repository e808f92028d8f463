# Tests of this area: quizora_add_test(...) lines.
quizora_add_test(test_editor
  SOURCES editor_forms_test.cpp editor_engine_test.cpp
  LIBS quizsrv_core)
