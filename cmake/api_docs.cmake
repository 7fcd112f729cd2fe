# SPDX-License-Identifier: MIT
# The API reference, generated from the installed headers and the notation page: `cmake --build
# <dir> --target api_docs` writes <dir>/api_docs/html/index.html. Any Doxygen warning (an
# undocumented public name among them) fails the target.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  return()
endif()

set(FIXEDTEXT_API_HEADERS ${FIXEDTEXT_HEADERS})
set(DOXYGEN_PROJECT_NAME "fixedtext")
set(DOXYGEN_PROJECT_BRIEF "Record formats, exact field editing, text channels and failures")
set(DOXYGEN_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/api_docs)
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/docs/api.md)
set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR})
set(DOXYGEN_STRIP_FROM_INC_PATH ${PROJECT_SOURCE_DIR}/include)
set(DOXYGEN_FULL_PATH_NAMES YES)
set(DOXYGEN_EXTRACT_ALL NO)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_IF_DOC_ERROR YES)
set(DOXYGEN_WARN_NO_PARAMDOC NO)
set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
set(DOXYGEN_QUIET YES)
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_HIDE_UNDOC_RELATIONS YES)
set(DOXYGEN_EXCLUDE_SYMBOLS "fixedtext::detail" "fixedtext::detail::*" "fixedtext::test_seam")
set(DOXYGEN_MARKDOWN_SUPPORT YES)
set(DOXYGEN_ENABLE_PREPROCESSING YES)
set(DOXYGEN_PREDEFINED "__cpp_lib_source_location=201907L")
doxygen_add_docs(api_docs
  ${FIXEDTEXT_API_HEADERS} ${PROJECT_SOURCE_DIR}/docs/api.md ${PROJECT_SOURCE_DIR}/docs/notation.md
  COMMENT "API reference of fixedtext")
