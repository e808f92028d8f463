# Sources of this area (paths relative to server/core/).
set(SETTINGS_CATALOG_SOURCES)
