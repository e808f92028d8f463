# Sources of this area (paths relative to server/core/).
set(RUN_SOURCES
  crash_protocol.cpp crash_protocol.h
  results_database.cpp results_database.h
  results_report.cpp results_report.h
  run_session.cpp run_session.h
)
