# SPDX-License-Identifier: MIT
# Tests whose point is a cost that stays linear: they time nothing themselves, and a timeout far
# below what a quadratic cost would take stops them instead. Each entry: the suite's executable,
# a regular expression of its test names, the timeout in seconds. Read by CTest after the
# discovered tests (their lists are named as in tests/CMakeLists.txt, fixedtext_discover_tests).
set(FIXEDTEXT_COST_TESTS
  "test_record  ^format_control_cost[.]  60"
)
set(script ${CMAKE_CURRENT_BINARY_DIR}/cost_timeouts.cmake)
file(WRITE ${script} "")
foreach(entry ${FIXEDTEXT_COST_TESTS})
  string(REGEX REPLACE " +" ";" entry "${entry}")
  list(GET entry 0 executable)
  list(GET entry 1 pattern)
  list(GET entry 2 seconds)
  file(APPEND ${script}
    "foreach(test IN LISTS fixedtext_${executable}_0_tests)\n"
    "  if(test MATCHES \"${pattern}\")\n"
    "    set_tests_properties(\"\${test}\" PROPERTIES TIMEOUT ${seconds})\n"
    "  endif()\n"
    "endforeach()\n")
endforeach()
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
