# Sources of this area (paths relative to server/core/).
set(ARCHIVE_SOURCES
  answer_log_view.cpp answer_log_view.h
  archive.cpp archive.h
  archive_search.cpp archive_search.h
  archive_view.cpp archive_view.h
)
