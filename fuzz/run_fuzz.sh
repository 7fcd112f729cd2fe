#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the record-format fuzzer with clang and runs it for the given seconds (default 60).
# The seed corpus in fuzz/corpus/record_format stays untouched; new inputs go to the build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFIXEDTEXT_BUILD_FUZZERS=ON -DFIXEDTEXT_SANITIZE=ON \
  -DFIXEDTEXT_BUILD_TESTS=OFF -DFIXEDTEXT_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"${FIXEDTEXT_JOBS:-$(nproc)}" --target fuzz_record_format

corpus="$build/corpus/record_format"
mkdir -p "$corpus"
cd "$build"
"$build/bin/fuzz_record_format" "$corpus" "$root/fuzz/corpus/record_format" \
  -max_total_time="$seconds" -max_len=512 -timeout=10 -artifact_prefix="$build/" -print_final_stats=1
