#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzzers with clang and runs each for the given seconds (default 60): the record
# format one (output statements) and the record reading one (input statements). The seed corpora
# in fuzz/corpus/ stay untouched; new inputs go to the build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFIXEDTEXT_BUILD_FUZZERS=ON -DFIXEDTEXT_SANITIZE=ON \
  -DFIXEDTEXT_BUILD_TESTS=OFF -DFIXEDTEXT_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target fuzz_record_format fuzz_record_reading

cd "$build"
for target in record_format record_reading; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  "$build/bin/fuzz_$target" "$corpus" "$root/fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len=512 -timeout=10 -artifact_prefix="$build/$target-" -print_final_stats=1
done
