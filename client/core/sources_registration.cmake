# Sources of this area (paths relative to client/core/).
set(REGISTRATION_SOURCES
  station_settings.cpp station_settings.h
  station_startup.cpp station_startup.h
  test_list.cpp test_list.h
  registration.cpp registration.h
)
