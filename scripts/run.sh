#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The main job: builds both programs and runs them in the output folder (default: out/ in the
# source tree; a relative folder is taken from the current directory).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/out}"

"$root/scripts/setup.sh" run
cmake --preset programs -S "$root" >/dev/null
cmake --build "$root/build/programs" -j"$(nproc)" --target wave_frames curve_samples
bin="$root/build/programs/bin"

mkdir -p "$out"
out="$(cd "$out" && pwd)"
cd "$out"
rm -f 30_*.png
"$bin/wave_frames" > wave_frames.log
"$bin/curve_samples"
"$root/scripts/pictures.sh" "$out"
echo "run: output in $out"
ls "$out"
