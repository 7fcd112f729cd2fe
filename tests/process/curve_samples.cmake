# SPDX-License-Identifier: MIT
# The curve_samples suites test the program's own arithmetic and random source, which live in
# curve_samples_core, and run the program and a draw-printing helper as child processes.
find_package(Threads REQUIRED)

add_executable(uniform_draws ${CMAKE_CURRENT_LIST_DIR}/uniform_draws.cpp)
target_link_libraries(uniform_draws PRIVATE curve_samples_core)

if(TARGET test_uniform_source)
  target_link_libraries(test_uniform_source PRIVATE curve_samples_core Threads::Threads)
  add_dependencies(test_uniform_source uniform_draws)
endif()
if(TARGET test_curve_samples)
  target_link_libraries(test_curve_samples PRIVATE curve_samples_core)
  add_dependencies(test_curve_samples curve_samples)
endif()
