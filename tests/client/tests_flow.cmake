# Tests of this area: quizora_add_test(...) lines.
# The simulator's pupil answers the flow's questions.
quizora_add_test(test_station_flow
  SOURCES station_flow_test.cpp station_flow_events_test.cpp station_waits_test.cpp
          media_loader_test.cpp
          ${PROJECT_SOURCE_DIR}/tools/quizsim/behaviour.cpp
  LIBS quizcln_core quizsrv_core)
target_include_directories(test_station_flow PRIVATE ${PROJECT_SOURCE_DIR}/tools/quizsim)
