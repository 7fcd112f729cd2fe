# SPDX-License-Identifier: MIT
# The headers a user includes by name declare none of the library's internals (the parse tree,
# format control, the real editors' function-pointer types, the test seam), and each of their
# briefs fits on one line. What the compile-time check of literal formats needs of the internals
# lives in include/fixedtext/detail/.
add_test(NAME public_surface
  COMMAND ${CMAKE_COMMAND} -DHEADERS=${PROJECT_SOURCE_DIR}/include/fixedtext
    -P ${CMAKE_CURRENT_LIST_DIR}/public_surface/check.cmake)
set_tests_properties(public_surface PROPERTIES LABELS unit)
