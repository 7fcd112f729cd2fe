# SPDX-License-Identifier: MIT
# Runs PROGRAM in WORK over a longer OUTPUT (table.txt unless given) and compares it with EXPECTED.
if(NOT DEFINED OUTPUT)
  set(OUTPUT table.txt)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPEAT "x" 1000 stale)
file(WRITE ${WORK}/${OUTPUT} "${stale}")
execute_process(COMMAND ${PROGRAM} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with status ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${WORK}/${OUTPUT}
  RESULT_VARIABLE differ)
if(differ)
  file(READ ${WORK}/${OUTPUT} table)
  message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED}:\n${table}")
endif()
