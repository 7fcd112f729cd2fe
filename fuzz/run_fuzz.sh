#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzzers with clang (AddressSanitizer, UndefinedBehaviorSanitizer) and runs each for
# the given seconds (default 60), the two at once: the record format one (output statements) and the record reading
# one (input statements). The seed corpora in fuzz/corpus/ stay untouched; new inputs go to the
# build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DFIXEDTEXT_BUILD_FUZZERS=ON -DFIXEDTEXT_SANITIZE=ON \
  -DFIXEDTEXT_BUILD_TESTS=OFF -DFIXEDTEXT_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"${FIXEDTEXT_JOBS:-$(nproc)}" --target fuzz_record_format fuzz_record_reading

cd "$build"
# Each input has 10 s and 2 GB; undefined behaviour, a leak, a timeout or an input over the
# storage limit stops the run as a crash, with the input kept as an artifact.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# The two run side by side, each into its own log, shown when both have ended.
targets=(record_format record_reading)
pids=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  dictionary=()
  if [ -f "$root/fuzz/$target.dict" ]; then dictionary=(-dict="$root/fuzz/$target.dict"); fi
  "$build/bin/fuzz_$target" "$corpus" "$root/fuzz/corpus/$target" "${dictionary[@]}" \
    -max_total_time="$seconds" -max_len=512 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -artifact_prefix="$build/$target-" -print_final_stats=1 >"$build/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || status=1
  echo "== fuzz_${targets[$i]}"
  cat "$build/${targets[$i]}.log"
done
exit "$status"
