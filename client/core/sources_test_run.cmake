# Sources of this area (paths relative to client/core/).
set(TEST_RUN_SOURCES)
