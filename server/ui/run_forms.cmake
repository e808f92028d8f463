# The windows of a network run and of its results: the session window
# (TRunForm) with its grid, chart, poll thread and prints, the answer-log
# view (TLogForm) and the results archive (TArchiveForm).
target_sources(quizsrv_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/log_form.cpp ${CMAKE_CURRENT_LIST_DIR}/log_form.h
  ${CMAKE_CURRENT_LIST_DIR}/run_form.cpp ${CMAKE_CURRENT_LIST_DIR}/run_form.h
  ${CMAKE_CURRENT_LIST_DIR}/run_form_analysis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_form_art.cpp ${CMAKE_CURRENT_LIST_DIR}/run_form_art.h
  ${CMAKE_CURRENT_LIST_DIR}/run_form_chart.cpp ${CMAKE_CURRENT_LIST_DIR}/run_form_chart.h
  ${CMAKE_CURRENT_LIST_DIR}/run_form_grid.cpp ${CMAKE_CURRENT_LIST_DIR}/run_form_grid.h
  ${CMAKE_CURRENT_LIST_DIR}/run_form_poller.cpp ${CMAKE_CURRENT_LIST_DIR}/run_form_poller.h
  ${CMAKE_CURRENT_LIST_DIR}/run_form_print.cpp ${CMAKE_CURRENT_LIST_DIR}/run_form_print.h
  ${CMAKE_CURRENT_LIST_DIR}/run_form_results.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_form_stats.cpp ${CMAKE_CURRENT_LIST_DIR}/run_form_stats.h
)
target_sources(quizsrv_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/archive_form.cpp ${CMAKE_CURRENT_LIST_DIR}/archive_form.h
  ${CMAKE_CURRENT_LIST_DIR}/archive_form_grid.cpp ${CMAKE_CURRENT_LIST_DIR}/archive_form_grid.h
  ${CMAKE_CURRENT_LIST_DIR}/archive_form_loader.cpp ${CMAKE_CURRENT_LIST_DIR}/archive_form_loader.h
)
