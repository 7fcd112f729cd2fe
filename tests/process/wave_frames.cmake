# SPDX-License-Identifier: MIT
# The whole-program suite runs the built program.
if(TARGET test_wave_frames AND TARGET wave_frames)
  add_dependencies(test_wave_frames wave_frames)
endif()
