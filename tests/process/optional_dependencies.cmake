# SPDX-License-Identifier: MIT
# Plain configures of this project with a benchmark's dependency hidden
# (tests/optional_dependencies_test.sh).
add_test(NAME optional_dependencies
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/optional_dependencies_test.sh ${PROJECT_SOURCE_DIR} ${CMAKE_CXX_COMPILER})
set_tests_properties(optional_dependencies PROPERTIES TIMEOUT 300 LABELS "process;slow")
