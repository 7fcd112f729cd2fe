# SPDX-License-Identifier: MIT
# bench_fixedtext: field editing and records against snprintf, to_chars, {fmt} and fprintf.
# Google Benchmark and {fmt} are dependencies of this benchmark only: without them it is skipped.
find_package(benchmark QUIET)
find_package(fmt QUIET)
set(fixedtext_bench_missing "")
if(NOT benchmark_FOUND)
  list(APPEND fixedtext_bench_missing "Google Benchmark (Debian: libbenchmark-dev)")
endif()
if(NOT fmt_FOUND)
  list(APPEND fixedtext_bench_missing "{fmt} (Debian: libfmt-dev)")
endif()
if(fixedtext_bench_missing)
  list(JOIN fixedtext_bench_missing " and " fixedtext_bench_missing)
  message(STATUS "fixedtext: ${fixedtext_bench_missing} not found, bench_fixedtext is not built")
  return()
endif()

file(GLOB FIXEDTEXT_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(bench_fixedtext ${FIXEDTEXT_BENCH_SOURCES})
target_link_libraries(bench_fixedtext PRIVATE fixedtext_static curve_samples_core benchmark::benchmark fmt::fmt)
# fast_float (Debian: libfast-float-dev) is the anchor of the reading benchmarks when present.
find_package(FastFloat QUIET)
if(FastFloat_FOUND)
  target_link_libraries(bench_fixedtext PRIVATE FastFloat::fast_float)
  target_compile_definitions(bench_fixedtext PRIVATE FIXEDTEXT_BENCH_FAST_FLOAT)
else()
  message(STATUS "fixedtext: fast_float not found (Debian: libfast-float-dev), its reading benchmarks are left out")
endif()
