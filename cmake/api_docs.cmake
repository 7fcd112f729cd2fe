# SPDX-License-Identifier: MIT
# The API reference, generated from the installed headers and the notation page: `cmake --build
# <dir> --target api_docs` writes <dir>/api_docs/html/index.html. Any Doxygen warning (an
# undocumented public name among them) fails the target. Under a parent project the target is
# fixedtext_api_docs, so that it cannot meet the parent's own.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  return()
endif()

set(FIXEDTEXT_API_HEADERS ${FIXEDTEXT_HEADERS})
set(DOXYGEN_PROJECT_NAME "fixedtext")
set(DOXYGEN_PROJECT_BRIEF "Record formats, exact field editing, text channels and failures")
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/api_docs)
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/docs/api.md)
set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR})
set(DOXYGEN_STRIP_FROM_INC_PATH ${PROJECT_SOURCE_DIR}/include)
set(DOXYGEN_FULL_PATH_NAMES YES)
set(DOXYGEN_EXTRACT_ALL NO)
# The first sentence of a comment is its brief, the line the member lists show.
set(DOXYGEN_JAVADOC_AUTOBRIEF YES)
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
# The export mark is no part of a declaration as the reference shows it.
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
set(DOXYGEN_PREDEFINED "FIXEDTEXT_API=")
if(PROJECT_IS_TOP_LEVEL)
  set(FIXEDTEXT_DOCS_TARGET api_docs)
else()
  set(FIXEDTEXT_DOCS_TARGET fixedtext_api_docs)
endif()
doxygen_add_docs(${FIXEDTEXT_DOCS_TARGET}
  ${FIXEDTEXT_API_HEADERS} ${PROJECT_SOURCE_DIR}/docs/api.md ${PROJECT_SOURCE_DIR}/docs/notation.md
  ${PROJECT_SOURCE_DIR}/docs/reading.md
  COMMENT "API reference of fixedtext")
