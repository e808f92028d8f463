# Sources of this area (paths relative to client/core/).
list(APPEND QUIZCLN_CORE_SOURCES
  registration/registration.cpp
  registration/registration.h
  registration/test_list.cpp
  registration/test_list.h
)
