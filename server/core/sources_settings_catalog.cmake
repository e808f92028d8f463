# Sources of this area (paths relative to server/core/).
set(SETTINGS_CATALOG_SOURCES
  catalog.cpp catalog.h
  catalog_rules.cpp catalog_rules.h
  catalog_selection.cpp catalog_selection.h
  question_list.cpp question_list.h
  server_settings.cpp server_settings.h
  settings_paths.cpp settings_paths.h
)
