# Sources of this area (paths relative to server/core/).
set(ARCHIVE_SOURCES)
