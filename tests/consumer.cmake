# Installs the built tree and builds tests/consumer against the installed package.
set(FIXEDTEXT_CONSUMER_PROGRAMS)
foreach(program wave_frames curve_samples)
  if(TARGET ${program})
    list(APPEND FIXEDTEXT_CONSUMER_PROGRAMS ${program})
  endif()
endforeach()
# The installed library carries the sanitizer instrumentation, so its consumer must link the run-times.
set(FIXEDTEXT_CONSUMER_FLAGS "${FIXEDTEXT_SANITIZER_FLAGS}")
add_test(NAME consumer_of_installed_package
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/consumer_test.sh
    ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${CMAKE_CXX_COMPILER}
    "${FIXEDTEXT_CONSUMER_FLAGS}" "${FIXEDTEXT_CONSUMER_FLAGS}" ${FIXEDTEXT_CONSUMER_PROGRAMS})
set_tests_properties(consumer_of_installed_package PROPERTIES TIMEOUT 300)
