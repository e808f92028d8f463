# Imports the documented GIFT, Aiken and Moodle XML examples into an empty
# copy of a sample test and expects quiztool to count and show them.
# Run with -DQUIZTOOL=... -DSAMPLE=... -DBANKS=... -DWORK=...
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/empty)
file(COPY ${SAMPLE}/test.dsc DESTINATION ${WORK}/empty)

function(run expected_rc)
  execute_process(COMMAND ${QUIZTOOL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "quiztool ${ARGN} gave ${rc}, not ${expected_rc}: ${out}${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

run(0 import ${BANKS}/gift_documented.gift ${WORK}/empty)
if(NOT OUT MATCHES "Добавлено вопросов: 9\nНе перенесено: 2")
  message(FATAL_ERROR "GIFT import: ${OUT}")
endif()
# The Aiken example has a .txt name: by content, or named.
run(0 import ${BANKS}/aiken_documented.txt ${WORK}/empty)
if(NOT OUT MATCHES "Добавлено вопросов: 3")
  message(FATAL_ERROR "Aiken import: ${OUT}")
endif()
run(0 import ${BANKS}/moodle_documented.xml ${WORK}/empty --format moodle)
if(NOT OUT MATCHES "Добавлено вопросов: 8" OR NOT ERR MATCHES "Essay question")
  message(FATAL_ERROR "Moodle import: ${OUT}${ERR}")
endif()
if(NOT EXISTS ${WORK}/empty/grey_dot.gif)
  message(FATAL_ERROR "the embedded picture was not written")
endif()
run(0 show ${WORK}/empty)
if(NOT OUT MATCHES "20\\. \\[")
  message(FATAL_ERROR "not 20 questions: ${OUT}")
endif()

# A byte order mark decides the encoding; text not valid in the encoding
# assumed is refused naming the option that chooses another.
run(0 import ${BANKS}/gift_utf16le_bom.gift ${WORK}/empty)
if(NOT OUT MATCHES "Добавлено вопросов: 1")
  message(FATAL_ERROR "UTF-16 GIFT import: ${OUT}${ERR}")
endif()
run(0 show ${WORK}/empty)
if(NOT OUT MATCHES "Столица России\\?")
  message(FATAL_ERROR "UTF-16 question not readable: ${OUT}")
endif()
foreach(refused gift_utf16le_nomark.gift aiken_latin1.txt)
  run(1 import ${BANKS}/${refused} ${WORK}/empty)
  if(NOT ERR MATCHES "--encoding cp1251\\|utf-8\\|latin1")
    message(FATAL_ERROR "${refused}: the option is not named: ${ERR}")
  endif()
endforeach()
run(0 import ${BANKS}/aiken_latin1.txt ${WORK}/empty --encoding latin1)
if(NOT OUT MATCHES "Добавлено вопросов: 1" OR NOT ERR MATCHES "U\\+00FC")
  message(FATAL_ERROR "Latin-1 Aiken import: ${OUT}${ERR}")
endif()
run(2 import ${BANKS}/aiken_latin1.txt ${WORK}/empty --encoding koi8)

# An Aiken file without one valid question is bad input.
run(1 import ${BANKS}/aiken_no_question.aiken ${WORK}/empty)
if(NOT ERR MATCHES "Aiken" OR OUT MATCHES "Добавлено")
  message(FATAL_ERROR "empty Aiken import: ${OUT}${ERR}")
endif()

# Refused: unbalanced braces (bad input), an unknown format (usage).
run(1 import ${BANKS}/gift_unbalanced.gift ${WORK}/empty)
if(NOT ERR MATCHES "строке 5")
  message(FATAL_ERROR "no line named: ${ERR}")
endif()
run(2 import ${BANKS}/gift_unbalanced.gift ${WORK}/empty --format docx)
