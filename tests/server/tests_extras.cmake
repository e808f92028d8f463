# Tests of extra time and the station info record on the server.
quizora_add_test(test_server_extras SOURCES station_extras_test.cpp LIBS quizsrv_core)
