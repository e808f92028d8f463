# quizora_add_test(NAME SOURCES ... [LIBS ...]): a GoogleTest program whose
# cases show up one by one in ctest.
function(quizora_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quizora_options GTest::gmock GTest::gtest_main ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QUIZORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30)
endfunction()

# quizora_add_gui_test(NAME SOURCES ... [LIBS ...] [LABEL l] [TIMEOUT s]): a
# GoogleTest program for widgets and windows. Its main
# (tests/ui/gui_test_main.cpp) creates the QApplication on the offscreen
# platform, so it runs without a display; find widgets by objectName and
# drive them with QTest (tests/ui/gui_test.h). Label "gui" unless given.
function(quizora_add_gui_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL gui)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/ui/gui_test_main.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE quizora_options GTest::gmock GTest::gtest
                        Qt6::Widgets Qt6::Test ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests
                             ${PROJECT_SOURCE_DIR}/tests/ui)
  target_compile_definitions(${name} PRIVATE QUIZORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30
                       PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
                                  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()
