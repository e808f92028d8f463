# Sources of this area (paths relative to server/core/).
set(WORKBOOKS_SOURCES)
