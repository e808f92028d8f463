# Tests of this area: quizora_add_test(...) lines.
quizora_add_test(test_text_xml SOURCES text_xml_test.cpp LIBS quizsrv_core)
find_package(LibXml2 REQUIRED)
target_link_libraries(test_text_xml PRIVATE LibXml2::LibXml2)
