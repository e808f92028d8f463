# Web page export: unit tests, and the pages driven in a real browser.
find_package(LibXml2 REQUIRED)
quizora_add_test(test_web_export SOURCES web_export_test.cpp LIBS quizsrv_core)
target_link_libraries(test_web_export PRIVATE LibXml2::LibXml2)

# Writes the sample tests and a small fixture test as pages for the browser
# check.
add_executable(web_export_pages ${PROJECT_SOURCE_DIR}/tests/web/export_pages.cpp)
target_link_libraries(web_export_pages PRIVATE quizora_options quizsrv_core)

# The pages in headless Chromium (setup installs chromium and the node
# packages of tests/web).
find_program(QUIZORA_NODE node)
if(QUIZORA_NODE)
  set(_web_pages ${CMAKE_CURRENT_BINARY_DIR}/web-pages)
  add_test(NAME web_pages_export
           COMMAND web_export_pages ${PROJECT_SOURCE_DIR}/resources/sample-tests ${_web_pages})
  set_tests_properties(web_pages_export PROPERTIES FIXTURES_SETUP web_pages LABELS web)
  add_test(NAME web_pages_check
           COMMAND ${QUIZORA_NODE} ${PROJECT_SOURCE_DIR}/tests/web/check_pages.mjs ${_web_pages}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/web)
  set_tests_properties(web_pages_check PROPERTIES FIXTURES_REQUIRED web_pages LABELS web
                       TIMEOUT 300)
endif()
