#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Pictures of a run, in OUTDIR after both programs ran there: wave.gif from the 50 PNG frames of
# wave_frames, and curves.png from the tables of curve_samples (06.dat against 06.exp).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: pictures.sh OUTDIR}"
out="$(cd "$out" && pwd)"
cd "$out"

# Another program may also answer to "convert"; only ImageMagick's takes these options.
if ! convert --version 2>/dev/null | grep -q ImageMagick; then
  echo "pictures: convert is not ImageMagick's (install imagemagick)" >&2
  exit 1
fi

frames=()
for k in $(seq 1 50); do
  frame="$(printf '30_%08d.png' "$k")"
  [ -f "$frame" ] || { echo "pictures: $out/$frame is missing" >&2; exit 1; }
  frames+=("$frame")
done
# 10 frames per second, looping for ever.
convert -delay 10 -loop 0 "${frames[@]}" -layers Optimize wave.gif

for table in 06.dat 06.exp; do
  [ -f "$table" ] || { echo "pictures: $out/$table is missing" >&2; exit 1; }
done
gnuplot "$root/scripts/curves.plt"

echo "pictures: $out/wave.gif $out/curves.png"
