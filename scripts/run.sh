#!/usr/bin/env bash
# The main job: builds both programs and runs them in the output folder (default: out/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/out}"

"$root/scripts/setup.sh"
cmake --preset default -S "$root" >/dev/null
cmake --build "$root/build/default" -j"$(nproc)" --target wave_frames curve_samples

mkdir -p "$out"
cd "$out"
rm -f 30_*.png
"$root/build/default/bin/wave_frames" > wave_frames.log
"$root/build/default/bin/curve_samples"
"$root/scripts/pictures.sh" "$out"
echo "run: output in $out"
ls "$out"
