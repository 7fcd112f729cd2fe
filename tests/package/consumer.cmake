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
