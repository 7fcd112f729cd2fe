# SPDX-License-Identifier: MIT
# bench_reading: one field read by fixedtext beside fast_float (the anchor, Debian's
# libfast-float-dev, when installed), strtod, sscanf and std::from_chars; file_reading: whole files
# of "(I5,3F12.6)" read through input_file, in MB/s. Google Benchmark is needed by the first only.
# Their sources lie in reading/ so that bench_fixedtext's glob of this directory does not take them.
add_executable(file_reading ${CMAKE_CURRENT_LIST_DIR}/reading/file_reading.cpp)
target_link_libraries(file_reading PRIVATE fixedtext_static)

find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  return()
endif()
add_executable(bench_reading ${CMAKE_CURRENT_LIST_DIR}/reading/bench_reading.cpp)
target_link_libraries(bench_reading PRIVATE fixedtext_static benchmark::benchmark)
