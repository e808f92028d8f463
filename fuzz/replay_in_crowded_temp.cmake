# Replays a corpus with the temporary folder set to one that already holds
# record-like files of others: the replay must succeed and leave nothing
# behind.
#   cmake -DREPLAY=<program> -DCORPUS=<folder> -DWORK=<scratch folder> -P replay_in_crowded_temp.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/OTHER@1.res.0" "another program's record")
file(WRITE "${WORK}/OTHER@1.cli.0" "another program's registration")
file(GLOB before RELATIVE "${WORK}" "${WORK}/*")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "TMPDIR=${WORK}" "${REPLAY}" "${CORPUS}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "replay failed: ${result}")
endif()
file(GLOB after RELATIVE "${WORK}" "${WORK}/*")
if(NOT before STREQUAL after)
  message(FATAL_ERROR "left behind in the temporary folder: ${after}")
endif()
file(REMOVE_RECURSE "${WORK}")
