# Tests of this area: quizora_add_test(...) lines.
quizora_add_test(test_workbooks
  SOURCES xls_file_test.cpp rpn_formula_test.cpp workbooks_test.cpp
  LIBS quizsrv_core)

# The workbooks opened by a real spreadsheet program (LibreOffice, headless).
# Slow and needs the program installed: run with `ctest -L libreoffice`.
add_executable(test_workbooks_libreoffice workbooks_libreoffice_test.cpp)
target_link_libraries(test_workbooks_libreoffice PRIVATE
  quizora_options GTest::gmock GTest::gtest_main quizsrv_core)
target_include_directories(test_workbooks_libreoffice PRIVATE ${PROJECT_SOURCE_DIR}/tests)
gtest_discover_tests(test_workbooks_libreoffice DISCOVERY_TIMEOUT 30
  PROPERTIES LABELS libreoffice TIMEOUT 300)
