# Sources of this area (paths relative to server/core/).
set(SELECTION_SOURCES)
