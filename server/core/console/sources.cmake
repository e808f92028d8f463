# Sources of this area (paths relative to server/core/).
list(APPEND QUIZSRV_CORE_SOURCES
  console/console.cpp
  console/console.h
  console/console_startup.cpp
  console/console_transfer.cpp
)
