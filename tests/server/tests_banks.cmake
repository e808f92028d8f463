# Tests of question bank import and export: quizora_add_test(...) lines.
quizora_add_test(test_bank_import SOURCES bank_import_test.cpp bank_carry_over_test.cpp LIBS quizsrv_core)
quizora_add_test(test_bank_export SOURCES bank_export_test.cpp zip_package_test.cpp qti_import_test.cpp LIBS quizsrv_core LibXml2::LibXml2)
quizora_add_test(test_bank_round_trip SOURCES bank_round_trip_test.cpp LIBS quizsrv_core)
