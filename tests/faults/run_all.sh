#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole fault sweep: every counted call of both programs fails in turn, in every fault class
# (the CTest entry fault_sweep_fast runs a spread of them). 12568 runs, about 4.5 minutes on 15 cores.
#   tests/faults/run_all.sh [build-dir] [extra fault_sweep arguments, e.g. --jobs 4 --verbose]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/faults}"
shift || true
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target fault_sweep wave_frames curve_samples fault_inject stand_in_gnuplot >/dev/null
exec "$build/bin/fault_sweep" \
  --preload "$build/faults/libfault_inject.so" \
  --renderer-dir "$build/faults/renderer" \
  --wave-frames "$build/bin/wave_frames" \
  --curve-samples "$build/bin/curve_samples" "$@"
