# SPDX-License-Identifier: MIT
# A quick sample of the round trip: every 4093rd single under ES15.8, E16.9 and G15.9, and
# 2000000 doubles (the chosen powers and extremes first) under ES24.17 and E25.17.
# `prove_round_trip --floats --doubles 1000000000 --threads 6` is the whole run.
if(TARGET prove_round_trip)
  add_test(NAME prove_round_trip_sample COMMAND $<TARGET_FILE:prove_round_trip> --sample)
  set_tests_properties(prove_round_trip_sample PROPERTIES TIMEOUT 300 LABELS slow)
endif()
