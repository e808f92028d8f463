# Sources of this area (paths relative to server/core/).
set(REPORTS_SOURCES
  report_pages.cpp report_pages.h
  session_reports.cpp session_reports.h
  web_report.cpp web_report.h
)
