# Sources of this area (paths relative to client/core/).
list(APPEND QUIZCLN_CORE_SOURCES
  flow/station_flow.cpp
  flow/station_flow.h
  flow/station_windows.h
)
