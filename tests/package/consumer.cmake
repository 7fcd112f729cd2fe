# SPDX-License-Identifier: MIT
# Another project takes the library by each route, static and shared (tests/package/consumer_test.sh).
find_program(FIXEDTEXT_GIT git)
find_program(FIXEDTEXT_PKG_CONFIG NAMES pkg-config pkgconf)
set(FIXEDTEXT_CONSUMER_ROUTES installed add_subdirectory)
if(FIXEDTEXT_GIT)
  list(APPEND FIXEDTEXT_CONSUMER_ROUTES fetch_content)
else()
  message(STATUS "fixedtext: git not found, the FetchContent consumer test is not run")
endif()
if(NOT FIXEDTEXT_PKG_CONFIG)
  message(FATAL_ERROR "the consumer tests need pkg-config (Debian: pkgconf)")
endif()
# A library built alone that two tests install is built once, by a setup test of its own:
# fixedtext_library_built_once(NAME CXX LINKAGE) defines the fixture consumer_library_NAME.
function(fixedtext_library_built_once name cxx linkage)
  set(directory ${PROJECT_BINARY_DIR}/package/library-${name})
  add_test(NAME consumer_library_${name}
    COMMAND bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/consumer_test.sh library ${linkage} ${directory}
      ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${cxx} "" "" "")
  set_tests_properties(consumer_library_${name} PROPERTIES TIMEOUT 600 LABELS "package;slow"
    FIXTURES_SETUP consumer_library_${name})
endfunction()
# fixedtext_uses_library_build(TEST DIRECTORY [FIXTURE]): TEST installs the library built in DIRECTORY,
# one such test at a time (installs from one build tree race for its install manifest).
function(fixedtext_uses_library_build test directory)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT FIXEDTEXT_LIBRARY_BUILD=${directory})
  set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK ${directory})
  if(ARGN)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${ARGN})
  endif()
endfunction()

foreach(route ${FIXEDTEXT_CONSUMER_ROUTES})
  foreach(linkage static shared)
    add_test(NAME consumer_${route}_${linkage}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/consumer_test.sh ${route} ${linkage}
        ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${CMAKE_CXX_COMPILER}
        "${CMAKE_CXX_FLAGS}" "${CMAKE_EXE_LINKER_FLAGS}" "${FIXEDTEXT_SANITIZER_FLAGS}")
    set_tests_properties(consumer_${route}_${linkage} PROPERTIES TIMEOUT 600 LABELS "package;slow")
  endforeach()
endforeach()
# The installed route of the build tree's own linkage installs from the build tree.
if(BUILD_SHARED_LIBS)
  set_property(TEST consumer_installed_shared APPEND PROPERTY RESOURCE_LOCK ${PROJECT_BINARY_DIR})
else()
  set_property(TEST consumer_installed_static APPEND PROPERTY RESOURCE_LOCK ${PROJECT_BINARY_DIR})
endif()

# An install made by one compiler used from the other, static and shared: g++ and clang++ (with
# libstdc++, the C++ library both share here) must read the installed headers alike.
find_program(FIXEDTEXT_GXX NAMES g++)
find_program(FIXEDTEXT_CLANGXX NAMES clang++)
if(NOT FIXEDTEXT_GXX OR NOT FIXEDTEXT_CLANGXX)
  message(STATUS "fixedtext: g++ or clang++ not found, the consumer tests across compilers are not run")
elseif(FIXEDTEXT_SANITIZE OR FIXEDTEXT_TSAN OR CMAKE_CXX_FLAGS MATCHES "-stdlib=")
  # Those builds' flags would have to reach both compilers, which need not share them.
else()
  # The g++ builds alone are shared: the shared one with the installed route of a static build
  # tree, and a static build tree of g++'s own Release flags is the static one.
  if(BUILD_SHARED_LIBS)
    set(build_linkage shared)
  else()
    set(build_linkage static)
  endif()
  set(gcc_build_tree_linkage "")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_CXX_FLAGS STREQUAL "")
    set(gcc_build_tree_linkage ${build_linkage})
  endif()
  set(gcc_shared_build ${PROJECT_BINARY_DIR}/package/library-gcc_shared)
  if(NOT gcc_build_tree_linkage STREQUAL "shared")
    fixedtext_library_built_once(gcc_shared ${FIXEDTEXT_GXX} shared)
  endif()
  if(gcc_build_tree_linkage STREQUAL "static")
    fixedtext_uses_library_build(consumer_installed_shared ${gcc_shared_build} consumer_library_gcc_shared)
  endif()
  foreach(pair "gcc;${FIXEDTEXT_GXX};clang;${FIXEDTEXT_CLANGXX}" "clang;${FIXEDTEXT_CLANGXX};gcc;${FIXEDTEXT_GXX}")
    list(GET pair 0 library_name)
    list(GET pair 1 library_cxx)
    list(GET pair 2 consumer_name)
    list(GET pair 3 consumer_cxx)
    foreach(linkage static shared)
      set(name consumer_cross_${library_name}_to_${consumer_name}_${linkage})
      add_test(NAME ${name}
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/consumer_test.sh cross ${linkage}
          ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${consumer_cxx} "" "" "" ${library_cxx})
      set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS "package;slow")
      if(library_name STREQUAL "gcc" AND linkage STREQUAL "${gcc_build_tree_linkage}")
        fixedtext_uses_library_build(${name} ${PROJECT_BINARY_DIR})
      elseif(library_name STREQUAL "gcc" AND linkage STREQUAL "shared")
        fixedtext_uses_library_build(${name} ${gcc_shared_build} consumer_library_gcc_shared)
      endif()
    endforeach()
  endforeach()
endif()
