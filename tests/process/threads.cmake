# SPDX-License-Identifier: MIT
# Threads: the probe that writes from eight threads at once, the quick suite (test_threads) and
# the stress suite, labelled slow; both run under ThreadSanitizer (label threads).
find_package(Threads REQUIRED)
add_executable(thread_probe ${CMAKE_CURRENT_LIST_DIR}/probes/thread_probe.cpp)
target_link_libraries(thread_probe PRIVATE fixedtext_static Threads::Threads)

add_executable(stress_threads ${CMAKE_CURRENT_LIST_DIR}/stress_threads.cpp)
target_link_libraries(stress_threads PRIVATE fixedtext_static GTest::gtest GTest::gtest_main)
target_include_directories(stress_threads PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
block()
  set(FIXEDTEXT_TEST_TIMEOUT 900)
  fixedtext_discover_tests(stress_threads process,slow,threads)
endblock()

foreach(suite test_threads stress_threads)
  if(TARGET ${suite})
    add_dependencies(${suite} thread_probe)
    target_compile_definitions(${suite} PRIVATE
      FIXEDTEXT_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
      $<$<BOOL:${FIXEDTEXT_TSAN}>:FIXEDTEXT_UNDER_TSAN>)
  endif()
endforeach()
