# Tests of this area: quizora_add_test(...) lines.
quizora_add_test(test_results
  SOURCES result_collector_test.cpp result_grid_test.cpp analysis_test.cpp analysis_view_test.cpp
  LIBS quizsrv_core)
quizora_add_test(test_incremental_poll SOURCES incremental_poll_test.cpp LIBS quizsrv_core)
