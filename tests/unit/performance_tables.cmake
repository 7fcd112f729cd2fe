# SPDX-License-Identifier: MIT
# The tables of docs/performance.md as scripts/performance.py makes them from a canned run: medians,
# spreads, ratios and goals, what a run lacks, and the hand-written sections it keeps.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  add_test(NAME performance_tables
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/performance_tables_test.py
      ${PROJECT_SOURCE_DIR}/scripts/performance.py)
  set_tests_properties(performance_tables PROPERTIES TIMEOUT 60 LABELS process)
endif()
