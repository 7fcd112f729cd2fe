# SPDX-License-Identifier: MIT
# The fork suite runs this probe as a child process.
find_package(Threads REQUIRED)
add_executable(fork_probe ${CMAKE_CURRENT_LIST_DIR}/probes/fork_probe.cpp)
target_link_libraries(fork_probe PRIVATE fixedtext_static Threads::Threads)
if(TARGET test_fork)
  add_dependencies(test_fork fork_probe)
endif()
