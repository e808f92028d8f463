# Tests of this area: quizora_add_test(...) lines.
find_package(LibXml2 REQUIRED)
quizora_add_test(test_reports
  SOURCES session_reports_test.cpp web_report_test.cpp report_pages_test.cpp
  LIBS quizsrv_core)
# The web page is checked with a real HTML parser.
target_link_libraries(test_reports PRIVATE LibXml2::LibXml2)
