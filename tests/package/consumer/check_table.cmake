# SPDX-License-Identifier: MIT
# Runs PROGRAM in WORK over a longer table.txt and compares the table with EXPECTED.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPEAT "x" 1000 stale)
file(WRITE ${WORK}/table.txt "${stale}")
execute_process(COMMAND ${PROGRAM} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "write_table exited with status ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${WORK}/table.txt
  RESULT_VARIABLE differ)
if(differ)
  file(READ ${WORK}/table.txt table)
  message(FATAL_ERROR "table.txt differs from ${EXPECTED}:\n${table}")
endif()
