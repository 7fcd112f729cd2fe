# SPDX-License-Identifier: MIT
# The exhaustive check of F editing against a literal reference model (see tests/proofs/verify_fixed.cmake).
# The model is a library of its own: the tests print their expected outputs with it too.
find_package(Threads REQUIRED)
add_library(reference_fixed STATIC ${CMAKE_CURRENT_LIST_DIR}/reference_fixed.cpp)
target_include_directories(reference_fixed PUBLIC ${CMAKE_CURRENT_LIST_DIR})
if(FIXEDTEXT_BUILD_PROOFS)
  add_executable(verify_fixed ${CMAKE_CURRENT_LIST_DIR}/verify_fixed.cpp)
  target_link_libraries(verify_fixed PRIVATE fixedtext_static reference_fixed Threads::Threads)
endif()
