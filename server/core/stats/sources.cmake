# Sources of this area (paths relative to server/core/).
list(APPEND QUIZSRV_CORE_SOURCES
  stats/folder_statistics.cpp
  stats/folder_statistics.h
  stats/item_statistics.cpp
  stats/item_statistics.h
  stats/run_statistics.cpp
  stats/run_statistics.h
  stats/stats_text.cpp
  stats/stats_text.h
  stats/stats_workbook.cpp
  stats/stats_workbook.h
)
