# Sources of this area (paths relative to server/core/).
list(APPEND QUIZSRV_CORE_SOURCES
  settings/error_log.cpp
  settings/error_log.h
  settings/sample_tests.cpp
  settings/sample_tests.h
  settings/server_settings.cpp
  settings/server_settings.h
  settings/settings_paths.cpp
  settings/settings_paths.h
)
