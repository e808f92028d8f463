# Tests of extra time, window leaving and the station info record.
quizora_add_test(test_station_extras
  SOURCES test_run_extras_test.cpp
  LIBS quizcln_core quizsrv_core)
