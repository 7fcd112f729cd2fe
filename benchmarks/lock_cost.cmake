# SPDX-License-Identifier: MIT
# lock_cost: format_record on a file channel with the channel locks and, from the same sources
# compiled with FIXEDTEXT_NO_LOCKS, without them (benchmarks/lock_cost.sh sets them side by side).
# Its source lies in lock_cost/ so that bench_fixedtext's glob of this directory does not take it in.
get_target_property(FIXEDTEXT_LIBRARY_SOURCES fixedtext_objects SOURCES)
get_target_property(FIXEDTEXT_LIBRARY_DIR fixedtext_objects SOURCE_DIR)
list(TRANSFORM FIXEDTEXT_LIBRARY_SOURCES PREPEND ${FIXEDTEXT_LIBRARY_DIR}/ REGEX "^[^/]")
add_library(fixedtext_without_locks STATIC EXCLUDE_FROM_ALL ${FIXEDTEXT_LIBRARY_SOURCES})
target_include_directories(fixedtext_without_locks PUBLIC ${PROJECT_SOURCE_DIR}/include ${FIXEDTEXT_LIBRARY_DIR}
  ${PROJECT_BINARY_DIR}/include)
target_compile_definitions(fixedtext_without_locks PUBLIC FIXEDTEXT_NO_LOCKS)
target_compile_features(fixedtext_without_locks PUBLIC cxx_std_20)

find_package(Threads REQUIRED)
add_executable(lock_cost ${CMAKE_CURRENT_LIST_DIR}/lock_cost/lock_cost.cpp)
target_link_libraries(lock_cost PRIVATE fixedtext_static Threads::Threads)
add_executable(lock_cost_without_locks ${CMAKE_CURRENT_LIST_DIR}/lock_cost/lock_cost.cpp)
target_link_libraries(lock_cost_without_locks PRIVATE fixedtext_without_locks Threads::Threads)
