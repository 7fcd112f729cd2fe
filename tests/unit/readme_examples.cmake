# SPDX-License-Identifier: MIT
# Every example of the README ("<!-- example: NAME -->" before a cpp block) built against the
# library of this tree, run in a fresh directory and compared with the output the README shows
# under it ("<!-- output of NAME: table.txt -->" or "...: stdout" before a text block).
add_test(NAME readme_examples
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/readme_examples_test.sh
    ${PROJECT_SOURCE_DIR} $<TARGET_FILE:$<IF:$<BOOL:${BUILD_SHARED_LIBS}>,fixedtext_static,fixedtext_library>> ${CMAKE_CXX_COMPILER}
    "${CMAKE_CXX_FLAGS} ${FIXEDTEXT_SANITIZER_FLAGS}")
set_tests_properties(readme_examples PROPERTIES TIMEOUT 300 LABELS unit)
