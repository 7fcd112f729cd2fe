# SPDX-License-Identifier: MIT
# The benchmarks' single-descriptor F editor must write what edit_fixed writes; CI runs a sample,
# `verify_reference_editor --full` checks all 2^32 patterns.
if(NOT FIXEDTEXT_BUILD_PROOFS)
  return()
endif()
find_package(Threads REQUIRED)
add_executable(verify_reference_editor ${CMAKE_CURRENT_LIST_DIR}/reference_editor/verify_reference_editor.cpp)
target_link_libraries(verify_reference_editor PRIVATE fixedtext_static Threads::Threads)
target_include_directories(verify_reference_editor PRIVATE ${PROJECT_SOURCE_DIR})
add_test(NAME verify_reference_editor_sample COMMAND $<TARGET_FILE:verify_reference_editor>)
set_tests_properties(verify_reference_editor_sample PROPERTIES TIMEOUT 300 LABELS "proofs;slow")

# The benchmarks' single-descriptor real editors must write what edit_real writes on their domain;
# CI runs a sample, `verify_reference_real_editors --full` takes every single of the domain.
add_executable(verify_reference_real_editors
               ${CMAKE_CURRENT_LIST_DIR}/reference_editor/verify_reference_real_editors.cpp)
target_link_libraries(verify_reference_real_editors PRIVATE fixedtext_static Threads::Threads)
target_include_directories(verify_reference_real_editors PRIVATE ${PROJECT_SOURCE_DIR})
add_test(NAME verify_reference_real_editors_sample COMMAND $<TARGET_FILE:verify_reference_real_editors>)
set_tests_properties(verify_reference_real_editors_sample PROPERTIES TIMEOUT 300 LABELS "proofs;slow")
