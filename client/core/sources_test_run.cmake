# Sources of this area (paths relative to client/core/).
set(TEST_RUN_SOURCES
  end_window.cpp end_window.h
  question_view.cpp question_view.h
  records.cpp records.h
  test_run.cpp test_run.h
)
