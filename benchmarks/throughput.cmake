# SPDX-License-Identifier: MIT
# file_throughput: whole files of (3F12.6) from fixedtext, the single-descriptor editor, {fmt},
# fprintf and std::ofstream, in MB/s. Its source lies in throughput/ so that bench_fixedtext's
# glob of this directory does not take it in. {fmt} is a dependency of this benchmark only:
# without it the benchmark is skipped.
find_package(fmt QUIET)
if(NOT fmt_FOUND)
  message(STATUS "fixedtext: {fmt} not found (Debian: libfmt-dev), file_throughput is not built")
  return()
endif()
add_executable(file_throughput ${CMAKE_CURRENT_LIST_DIR}/throughput/file_throughput.cpp)
target_link_libraries(file_throughput PRIVATE fixedtext_static curve_samples_core fmt::fmt)
