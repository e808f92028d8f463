# Tests of this area: quizora_add_test(...) lines.
quizora_add_test(test_archive
  SOURCES archive_test.cpp archive_search_test.cpp archive_view_test.cpp answer_log_view_test.cpp
  LIBS quizsrv_core)
# The answer-log page is checked with a real HTML parser.
find_package(LibXml2 REQUIRED)
target_link_libraries(test_archive PRIVATE LibXml2::LibXml2)
