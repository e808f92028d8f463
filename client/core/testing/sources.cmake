# Sources of this area (paths relative to client/core/).
list(APPEND QUIZCLN_CORE_SOURCES
  testing/end_window.cpp
  testing/end_window.h
  testing/media_loader.cpp
  testing/media_loader.h
  testing/question_view.cpp
  testing/question_view.h
  testing/records.cpp
  testing/records.h
  testing/station_extras.cpp
  testing/station_extras.h
  testing/run_snapshot.h
  testing/test_run.cpp
  testing/test_run.h
  testing/test_setup.h
)
