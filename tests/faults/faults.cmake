# SPDX-License-Identifier: MIT
# Fault injection and hostile environments for the two programs: a preload library that makes
# chosen system calls fail, a stand-in renderer, the sweep that drives them, and its CTest entry.
include_guard(GLOBAL)

set(FAULTS_DIR ${CMAKE_CURRENT_LIST_DIR})

# These run inside (or beside) the programs, sanitized or not, so they carry no sanitizer runtime.
add_library(fault_inject SHARED ${FAULTS_DIR}/fault_inject.cpp)
target_link_libraries(fault_inject PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(fault_inject PROPERTIES
  COMPILE_OPTIONS "${FIXEDTEXT_WARNINGS}"
  LINK_OPTIONS ""
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/faults)

# The stand-in renderer must be found as "gnuplot" on a PATH that holds nothing else.
add_executable(stand_in_gnuplot ${FAULTS_DIR}/stand_in_gnuplot.cpp)
set_target_properties(stand_in_gnuplot PROPERTIES
  COMPILE_OPTIONS "${FIXEDTEXT_WARNINGS}"
  LINK_OPTIONS ""
  OUTPUT_NAME gnuplot
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/faults/renderer)

add_executable(fault_sweep ${FAULTS_DIR}/fault_sweep.cpp)
target_include_directories(fault_sweep PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

set(FAULTS_PROGRAM_ARGS
  --preload $<TARGET_FILE:fault_inject>
  --renderer-dir $<TARGET_FILE_DIR:stand_in_gnuplot>)
if(TARGET wave_frames)
  list(APPEND FAULTS_PROGRAM_ARGS --wave-frames $<TARGET_FILE:wave_frames>)
  add_dependencies(fault_sweep wave_frames)
endif()
if(TARGET curve_samples)
  list(APPEND FAULTS_PROGRAM_ARGS --curve-samples $<TARGET_FILE:curve_samples>)
  add_dependencies(fault_sweep curve_samples)
endif()
add_dependencies(fault_sweep fault_inject stand_in_gnuplot)

add_test(NAME fault_sweep_fast COMMAND fault_sweep --fast ${FAULTS_PROGRAM_ARGS})
set_tests_properties(fault_sweep_fast PROPERTIES TIMEOUT 900 LABELS "faults;process;slow")

# The whole sweep: tests/faults/run_all.sh, or this target.
add_custom_target(fault_sweep_all
  COMMAND fault_sweep ${FAULTS_PROGRAM_ARGS}
  DEPENDS fault_sweep
  USES_TERMINAL)

if(TARGET test_hostile)
  add_dependencies(test_hostile fault_inject stand_in_gnuplot)
  if(TARGET wave_frames)
    add_dependencies(test_hostile wave_frames)
  endif()
  if(TARGET curve_samples)
    add_dependencies(test_hostile curve_samples)
  endif()
  target_compile_definitions(test_hostile PRIVATE
    FAULTS_PRELOAD="$<TARGET_FILE:fault_inject>"
    FAULTS_RENDERER_DIR="$<TARGET_FILE_DIR:stand_in_gnuplot>")
endif()

if(TARGET test_real_faults)
  add_dependencies(test_real_faults stand_in_gnuplot channel_probe)
  foreach(program wave_frames curve_samples)
    if(TARGET ${program})
      add_dependencies(test_real_faults ${program})
    endif()
  endforeach()
  target_compile_definitions(test_real_faults PRIVATE
    FAULTS_RENDERER_DIR="$<TARGET_FILE_DIR:stand_in_gnuplot>"
    $<$<OR:$<BOOL:${FIXEDTEXT_SANITIZE}>,$<BOOL:${FIXEDTEXT_TSAN}>>:FIXEDTEXT_UNDER_SANITIZER>)
endif()
