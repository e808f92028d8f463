# Sources of this area (paths relative to server/core/).
list(APPEND QUIZSRV_CORE_SOURCES
  archive/answer_log_view.cpp
  archive/answer_log_view.h
  archive/archive.cpp
  archive/archive.h
  archive/archive_search.cpp
  archive/archive_search.h
  archive/archive_view.cpp
  archive/archive_view.h
)
