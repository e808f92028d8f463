# Russian names of files on disk.
quizora_add_test(test_disk_names SOURCES disk_names_test.cpp LIBS quizsrv_core)
