# Sources of this area (paths relative to client/core/).
list(APPEND QUIZCLN_CORE_SOURCES
  startup/station_settings.cpp
  startup/station_settings.h
  startup/station_startup.cpp
  startup/station_startup.h
)
