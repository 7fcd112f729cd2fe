# SPDX-License-Identifier: MIT
# Quick samples of the proof of reading reals (tools/prove_reading): random fields under every
# mode into float and double, a stride over the float midpoints (the reference held against the
# midpoints' definition too), and random double midpoints with fields cut just beside them. The
# whole runs take many minutes; these take seconds. Left out of the thread build for their time.
if(TARGET prove_reading AND NOT FIXEDTEXT_TSAN)
  add_test(NAME prove_reading_random COMMAND $<TARGET_FILE:prove_reading> --random 1000000 --threads 2)
  add_test(NAME prove_reading_float_midpoints
    COMMAND $<TARGET_FILE:prove_reading> --float-midpoints --stride 9973 --threads 2)
  add_test(NAME prove_reading_double_midpoints COMMAND $<TARGET_FILE:prove_reading> --double-midpoints 50000 --threads 2)
  set_tests_properties(prove_reading_random prove_reading_float_midpoints prove_reading_double_midpoints
    PROPERTIES TIMEOUT 300 LABELS slow)
endif()
