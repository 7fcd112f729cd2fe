# SPDX-License-Identifier: MIT
# Quick samples of the F editing check: the system's descriptors, the narrow fields where the sign
# or the zero before the point must give way, the edges of the word-by-word short fields (widths
# 9 to 25, 1 to 7 decimals), and wide fields or many decimals that take the exact route.
if(TARGET verify_fixed)
  foreach(descriptor F12.6 F16.6 F7.6 F8.6 F6.2 F3.0 F9.1 F10.7 F17.3 F25.7 F26.8 F16.11 F30.12 F50.6 F60.45)
    add_test(NAME verify_fixed_sample_${descriptor}
      COMMAND $<TARGET_FILE:verify_fixed> ${descriptor} --sample)
    set_tests_properties(verify_fixed_sample_${descriptor} PROPERTIES TIMEOUT 120 LABELS "proofs;slow")
  endforeach()
endif()
