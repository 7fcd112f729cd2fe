# SPDX-License-Identifier: MIT
# The tests' support layer (tests/support/): the child-process runner, the temporary folder and the
# unprivileged run are headers; the programs' expected outputs are a library, printed by the
# reference F editor of tools/ and linked by the suites and the fault sweep that compare outputs.
add_library(test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/expected_outputs.cpp)
target_include_directories(test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_support PUBLIC reference_fixed)

# Deferred to the end of this folder, so that targets other extras define are there.
function(fixedtext_link_test_support)
  foreach(user test_expected_outputs test_wave_frames test_curve_samples test_uniform_source test_hostile
          test_real_faults test_threads stress_threads fault_sweep)
    if(TARGET ${user})
      target_link_libraries(${user} PRIVATE test_support)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL fixedtext_link_test_support)

# The same expectations for the checks written in shell (scripts/test_windows.sh).
add_executable(print_expected ${CMAKE_CURRENT_LIST_DIR}/print_expected.cpp)
target_link_libraries(print_expected PRIVATE test_support)
