# Sources of this area (paths relative to server/core/).
set(REPORTS_SOURCES)
