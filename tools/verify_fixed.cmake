# SPDX-License-Identifier: MIT
# The exhaustive check of F editing against a literal reference model (see tests/verify_fixed.cmake).
find_package(Threads REQUIRED)
add_executable(verify_fixed ${CMAKE_CURRENT_LIST_DIR}/verify_fixed.cpp ${CMAKE_CURRENT_LIST_DIR}/reference_fixed.cpp)
target_link_libraries(verify_fixed PRIVATE fixedtext_static Threads::Threads)
target_include_directories(verify_fixed PRIVATE ${CMAKE_CURRENT_LIST_DIR})
