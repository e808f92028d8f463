# Sources of this area (paths relative to server/core/).
set(RESULTS_SOURCES)
