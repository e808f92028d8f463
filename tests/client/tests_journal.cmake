# Tests of the station's journal and of a test continued from it.
quizora_add_test(test_station_journal
  SOURCES journal_test.cpp test_run_resume_test.cpp
          ${PROJECT_SOURCE_DIR}/tools/quizsim/behaviour.cpp
  LIBS quizcln_core quizsrv_core)
target_include_directories(test_station_journal PRIVATE ${PROJECT_SOURCE_DIR}/tools/quizsim)
quizora_add_test(test_station_flow_resume
  SOURCES station_flow_resume_test.cpp
  LIBS quizcln_core quizsrv_core)
