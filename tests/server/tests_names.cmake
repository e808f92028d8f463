# Russian names of files on disk; the exported pages' link to the product's site.
quizora_add_test(test_disk_names SOURCES disk_names_test.cpp LIBS quizsrv_core)
quizora_add_test(test_web_link SOURCES web_link_test.cpp LIBS quizsrv_core)
