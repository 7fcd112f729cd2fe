# SPDX-License-Identifier: MIT
# Quick samples of the real editing check, one run per descriptor family under every rounding
# mode: singles (halfway values at each shown place, powers of ten, a stride over all patterns)
# and the mix of doubles; a scaled and signed run for the forms the scale factor moves. The same
# values hold the fast reference against the slow one, and one run the library against the slow. They check arithmetic, not threads, and the reference's big
# numbers run for many minutes under ThreadSanitizer, so the thread build leaves them out.
if(TARGET verify_real AND NOT FIXEDTEXT_TSAN)
  set(VERIFY_REAL_RUNS
    "F:F12.6 F0.3 F25.7 F3.0"
    "E:E12.5 E10.3E1 E30.20"
    "D:D12.5"
    "ES:ES14.6 ES9.2E3 ES30.20"
    "EN:EN15.6 EN12.2E1 EN30.20"
    "G:G14.6 G10.3E2 G0 G0.5 G30.20")
  foreach(run ${VERIFY_REAL_RUNS})
    string(REPLACE ":" ";" parts "${run}")
    list(GET parts 0 family)
    list(GET parts 1 descriptors)
    separate_arguments(descriptors)
    add_test(NAME verify_real_sample_${family}
      COMMAND $<TARGET_FILE:verify_real> ${descriptors} --mode all --sample --threads 2)
    add_test(NAME verify_real_doubles_${family}
      COMMAND $<TARGET_FILE:verify_real> ${descriptors} --mode all --doubles 20000 --threads 2)
    add_test(NAME verify_real_scaled_${family}
      COMMAND $<TARGET_FILE:verify_real> ${descriptors} --mode all --scale 2 --plus --comma --doubles 5000 --threads 2)
    set_tests_properties(verify_real_sample_${family} verify_real_doubles_${family} verify_real_scaled_${family}
      PROPERTIES TIMEOUT 300 LABELS "proofs;slow")
    # The fast reference against the slow one: doubles, scaled and signed doubles, singles.
    add_test(NAME verify_real_reference_${family}
      COMMAND $<TARGET_FILE:verify_real> ${descriptors} --mode all --doubles 50000 --threads 2 --check-reference)
    add_test(NAME verify_real_reference_scaled_${family}
      COMMAND $<TARGET_FILE:verify_real> ${descriptors} --mode all --scale 2 --plus --comma --doubles 20000 --threads 2
              --check-reference)
    add_test(NAME verify_real_reference_singles_${family}
      COMMAND $<TARGET_FILE:verify_real> ${descriptors} --mode all --stride 65521 --threads 2 --check-reference)
    set_tests_properties(verify_real_reference_${family} verify_real_reference_scaled_${family}
      verify_real_reference_singles_${family} PROPERTIES TIMEOUT 300 LABELS "proofs;slow")
  endforeach()
  add_test(NAME verify_real_reference_scaled_negative
    COMMAND $<TARGET_FILE:verify_real> F10.2 E12.5 D12.5 G14.6 --mode all --scale -2 --doubles 20000 --threads 2
            --check-reference)
  add_test(NAME verify_real_slow_reference
    COMMAND $<TARGET_FILE:verify_real> F12.6 E12.5 ES14.6 EN15.6 G14.6 --mode all --doubles 5000 --threads 2
            --slow-reference)
  set_tests_properties(verify_real_reference_scaled_negative verify_real_slow_reference PROPERTIES TIMEOUT 300 LABELS "proofs;slow")
  add_test(NAME verify_real_scaled_negative
    COMMAND $<TARGET_FILE:verify_real> F10.2 E12.5 D12.5 G14.6 --mode all --scale -2 --doubles 20000 --threads 2)
  set_tests_properties(verify_real_scaled_negative PROPERTIES TIMEOUT 300 LABELS "proofs;slow")
endif()
