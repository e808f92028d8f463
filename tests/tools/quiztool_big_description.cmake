# A test.dsc above its size limit is named as too large, not as missing.
# Run with -DQUIZTOOL=... -DWORK=...
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/big)
string(REPEAT "0123456789abcdef" 4097 filler)
file(WRITE ${WORK}/big/test.dsc "Test\r\n10\r\n${filler}")
execute_process(COMMAND ${QUIZTOOL} show ${WORK}/big RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "quiztool showed a test with an oversized description:\n${out}")
endif()
if(NOT err MATCHES "слишком велико")
  message(FATAL_ERROR "the message does not say the description is too large: ${err}")
endif()
