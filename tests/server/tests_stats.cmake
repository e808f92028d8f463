# Tests of this area: quizora_add_test(...) lines.
quizora_add_test(test_stats SOURCES stats_test.cpp LIBS quizsrv_core)
