# SPDX-License-Identifier: MIT
# Values written by the library's real editing read back by fixedtext::scan, bit for bit (see
# tests/proofs/prove_round_trip.cmake for the CTest sample).
find_package(Threads REQUIRED)
add_executable(prove_round_trip ${CMAKE_CURRENT_LIST_DIR}/prove_round_trip.cpp)
target_link_libraries(prove_round_trip PRIVATE fixedtext_static Threads::Threads)
