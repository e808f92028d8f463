# Tests of question bank import and export: quizora_add_test(...) lines.
quizora_add_test(test_bank_import SOURCES bank_import_test.cpp LIBS quizsrv_core)
