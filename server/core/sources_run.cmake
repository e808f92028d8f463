# Sources of this area (paths relative to server/core/).
set(RUN_SOURCES)
