# SPDX-License-Identifier: MIT
# libFuzzer targets: clang only. The library is instrumented for coverage so that the fuzzer sees
# its branches; configure with FIXEDTEXT_SANITIZE=ON so that everything else links as well
# (fuzz/run_fuzz.sh does both).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "FIXEDTEXT_BUILD_FUZZERS needs clang++ (libFuzzer); configure with CXX=clang++")
endif()

target_compile_options(fixedtext_objects PRIVATE -fsanitize=fuzzer-no-link,address,undefined)

add_executable(fuzz_record_format ${CMAKE_CURRENT_LIST_DIR}/fuzz_record_format.cpp)
target_link_libraries(fuzz_record_format PRIVATE fixedtext_static)
target_compile_options(fuzz_record_format PRIVATE
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_record_format PRIVATE -fsanitize=fuzzer,address,undefined)

add_executable(fuzz_record_reading ${CMAKE_CURRENT_LIST_DIR}/fuzz_record_reading.cpp)
target_link_libraries(fuzz_record_reading PRIVATE fixedtext_static)
target_compile_options(fuzz_record_reading PRIVATE
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(fuzz_record_reading PRIVATE -fsanitize=fuzzer,address,undefined)
