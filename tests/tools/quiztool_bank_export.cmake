# Sends a sample test to a QTI package and to Moodle XML from the terminal
# and brings both back into empty tests: the same number of questions, the
# pictures and the sound beside them. Unknown formats are refused.
# Run with -DQUIZTOOL=... -DSAMPLE=... -DWORK=...
file(REMOVE_RECURSE ${WORK})
foreach(target qti moodle)
  file(MAKE_DIRECTORY ${WORK}/${target})
  file(COPY ${SAMPLE}/test.dsc DESTINATION ${WORK}/${target})
endforeach()

function(run expected_rc)
  execute_process(COMMAND ${QUIZTOOL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "quiztool ${ARGN} gave ${rc}, not ${expected_rc}: ${out}${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

run(0 export ${SAMPLE} ${WORK}/bank.zip)
if(NOT ERR MATCHES "bank\\.zip в формате IMS QTI 2\\.1 успешно сохранён")
  message(FATAL_ERROR "QTI export: ${ERR}")
endif()
run(0 export ${SAMPLE} ${WORK}/bank.xml --format moodle)
if(NOT ERR MATCHES "bank\\.xml в формате Moodle XML успешно сохранён")
  message(FATAL_ERROR "Moodle export: ${ERR}")
endif()
run(0 show ${SAMPLE})
string(REGEX MATCHALL "\n[0-9]+\\. \\[" questions "${OUT}")
list(LENGTH questions count)

run(0 import ${WORK}/bank.zip ${WORK}/qti)
run(0 import ${WORK}/bank.xml ${WORK}/moodle --format moodle)
foreach(target qti moodle)
  run(0 show ${WORK}/${target})
  string(REGEX MATCHALL "\n[0-9]+\\. \\[" back "${OUT}")
  list(LENGTH back back_count)
  if(NOT back_count EQUAL count)
    message(FATAL_ERROR "${target}: ${back_count} questions back, not ${count}: ${OUT}")
  endif()
endforeach()
foreach(media zakon.rtf ton.wav)
  if(NOT EXISTS ${WORK}/qti/${media})
    message(FATAL_ERROR "${media} did not come back from the QTI package")
  endif()
endforeach()

run(2 export ${SAMPLE} ${WORK}/bank.doc --format docx)
