# Sources of this area (paths relative to server/core/).
set(RESULTS_SOURCES
  analysis.cpp analysis.h
  analysis_chart.cpp analysis_chart.h
  analysis_text.cpp analysis_text.h
  result_collector.cpp result_collector.h
  result_data.cpp result_data.h
  result_grid.cpp result_grid.h
  result_monitor.cpp result_monitor.h
)
