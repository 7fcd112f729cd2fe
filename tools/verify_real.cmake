# SPDX-License-Identifier: MIT
# The check of real editing under every real descriptor against a literal big-number reference
# (see tests/proofs/verify_real.cmake). GMP serves the reference only, never the library.
if(NOT FIXEDTEXT_BUILD_PROOFS)
  return()
endif()
find_package(Threads REQUIRED)
find_path(GMP_INCLUDE_DIR gmp.h)
find_library(GMP_LIBRARY gmp)
if(GMP_INCLUDE_DIR AND GMP_LIBRARY)
  add_executable(verify_real ${CMAKE_CURRENT_LIST_DIR}/verify_real.cpp ${CMAKE_CURRENT_LIST_DIR}/reference_real.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reference_real_slow.cpp ${CMAKE_CURRENT_LIST_DIR}/reference_fixed.cpp
    ${CMAKE_CURRENT_LIST_DIR}/real_samples.cpp)
  target_link_libraries(verify_real PRIVATE fixedtext_static Threads::Threads ${GMP_LIBRARY})
  target_include_directories(verify_real PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${GMP_INCLUDE_DIR})
else()
  message(WARNING "GMP not found (Debian: libgmp-dev): verify_real is not built")
endif()
