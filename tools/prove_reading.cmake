# SPDX-License-Identifier: MIT
# The proof of reading reals (decimal_to_real) against an exact rational reference in GMP, which
# serves the tool only, never the library; see tests/prove_reading.cmake for the quick samples.
find_package(Threads REQUIRED)
find_path(GMP_INCLUDE_DIR gmp.h)
find_library(GMP_LIBRARY gmp)
if(GMP_INCLUDE_DIR AND GMP_LIBRARY)
  add_executable(prove_reading ${CMAKE_CURRENT_LIST_DIR}/prove_reading.cpp)
  target_link_libraries(prove_reading PRIVATE fixedtext_static Threads::Threads ${GMP_LIBRARY})
  target_include_directories(prove_reading PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${GMP_INCLUDE_DIR})
else()
  message(WARNING "GMP not found (Debian: libgmp-dev): prove_reading is not built")
endif()
