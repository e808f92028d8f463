# Sources of this area (paths relative to server/core/).
list(APPEND QUIZSRV_CORE_SOURCES
  results/analysis.cpp
  results/analysis.h
  results/analysis_chart.cpp
  results/analysis_chart.h
  results/analysis_text.cpp
  results/analysis_text.h
  results/result_collector.cpp
  results/result_collector.h
  results/result_data.cpp
  results/result_data.h
  results/result_grid.cpp
  results/result_grid.h
  results/result_monitor.cpp
  results/result_monitor.h
  results/station_info_reader.cpp
  results/station_info_reader.h
)
