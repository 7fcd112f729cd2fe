# SPDX-License-Identifier: MIT
# The channel and failure suites run this probe as a child process.
add_executable(channel_probe ${CMAKE_CURRENT_LIST_DIR}/probes/channel_probe.cpp)
target_link_libraries(channel_probe PRIVATE fixedtext_static)
foreach(suite test_channel test_failure)
  if(TARGET ${suite})
    add_dependencies(${suite} channel_probe)
  endif()
endforeach()
