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
foreach(route ${FIXEDTEXT_CONSUMER_ROUTES})
  foreach(linkage static shared)
    add_test(NAME consumer_${route}_${linkage}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/consumer_test.sh ${route} ${linkage}
        ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${CMAKE_CXX_COMPILER}
        "${CMAKE_CXX_FLAGS}" "${CMAKE_EXE_LINKER_FLAGS}" "${FIXEDTEXT_SANITIZER_FLAGS}")
    set_tests_properties(consumer_${route}_${linkage} PROPERTIES TIMEOUT 600 LABELS "package;slow")
  endforeach()
endforeach()

# An install made by one compiler used from the other, static and shared: g++ and clang++ (with
# libstdc++, the C++ library both share here) must read the installed headers alike.
find_program(FIXEDTEXT_GXX NAMES g++)
find_program(FIXEDTEXT_CLANGXX NAMES clang++)
if(NOT FIXEDTEXT_GXX OR NOT FIXEDTEXT_CLANGXX)
  message(STATUS "fixedtext: g++ or clang++ not found, the consumer tests across compilers are not run")
elseif(FIXEDTEXT_SANITIZE OR FIXEDTEXT_TSAN OR CMAKE_CXX_FLAGS MATCHES "-stdlib=")
  # Those builds' flags would have to reach both compilers, which need not share them.
else()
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
    endforeach()
  endforeach()
endif()
