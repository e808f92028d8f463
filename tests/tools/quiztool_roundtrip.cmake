# Exports a sample test to text, imports the file into an empty copy of the
# test and expects quiztool to show both the same.
# Run with -DQUIZTOOL=... -DSAMPLE=... -DWORK=...
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/empty)
file(COPY ${SAMPLE}/test.dsc DESTINATION ${WORK}/empty)

function(run)
  execute_process(COMMAND ${QUIZTOOL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "quiztool ${ARGN} failed (${rc}): ${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
endfunction()

run(export ${SAMPLE} ${WORK}/quiz.txt)
run(export ${SAMPLE} ${WORK}/quiz.xml)
if(NOT EXISTS ${WORK}/quiz_files)
  message(FATAL_ERROR "no media folder")
endif()
run(import ${WORK}/quiz.txt ${WORK}/empty)
run(show ${SAMPLE})
set(original "${OUT}")
run(show ${WORK}/empty)
if(NOT original STREQUAL OUT)
  message(FATAL_ERROR "imported test differs:\n${original}\n---\n${OUT}")
endif()
file(GLOB media RELATIVE ${SAMPLE} ${SAMPLE}/*)
foreach(f ${media})
  if(NOT f MATCHES "^test\\." AND NOT EXISTS ${WORK}/empty/${f})
    message(FATAL_ERROR "media file ${f} not imported")
  endif()
endforeach()
