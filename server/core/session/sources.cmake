# Sources of this area (paths relative to server/core/).
list(APPEND QUIZSRV_CORE_SOURCES
  session/crash_protocol.cpp
  session/crash_protocol.h
  session/results_database.cpp
  session/results_database.h
  session/results_report.cpp
  session/results_report.h
  session/run_session.cpp
  session/run_session.h
  session/run_values.h
)
