# Sources of this area (paths relative to server/core/).
list(APPEND QUIZSRV_CORE_SOURCES
  reports/report_pages.cpp
  reports/report_pages.h
  reports/session_reports.cpp
  reports/session_reports.h
  reports/web_report.cpp
  reports/web_report.h
)
