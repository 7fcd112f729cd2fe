#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What wave_frames adds to its 50 gnuplot launches: the whole program against the same 50 launches
# done bare through the shell, on the same script and data, in alternating order, a few rounds.
#
# usage: benchmarks/wave_overhead.sh BUILD_DIR [ROUNDS]   (ROUNDS defaults to 5)
# Exit status 0 when the program's own work adds at most 2% to the bare launches, 1 otherwise,
# 2 when it cannot measure.
set -euo pipefail
export LC_ALL=C

if [[ $# -lt 1 ]]; then
  echo "usage: $0 BUILD_DIR [ROUNDS]" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
rounds="${2:-5}"
program="$build/bin/wave_frames"
frames=50
limit_percent=2

if [[ ! -x "$program" ]]; then
  echo "no wave_frames in $build/bin" >&2
  exit 2
fi
if ! command -v gnuplot >/dev/null; then
  echo "gnuplot is not on PATH; there is nothing to compare against" >&2
  exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

microseconds() { local t="$EPOCHREALTIME"; echo "${t/./}"; }

run_program() { "$program" >/dev/null 2>&1; }

run_bare() {
  local i
  for ((i = 0; i < frames; ++i)); do sh -c 'gnuplot 30.plt' >/dev/null 2>&1 || true; done
}

# The first run leaves frame 50's "30.plt" and "30.dat" for the bare launches and warms the caches.
run_program
[[ -s 30.plt && -s 30.dat ]] || { echo "wave_frames left no 30.plt or 30.dat" >&2; exit 2; }

program_times=()
bare_times=()
time_once() {
  local start end
  start="$(microseconds)"
  "$1"
  end="$(microseconds)"
  echo $((end - start))
}

printf '%-6s %14s %14s %8s\n' round "wave_frames ms" "bare ms" ratio
for ((r = 1; r <= rounds; ++r)); do
  # Alternate which goes first, so that a drift of the machine's load falls on both alike.
  if ((r % 2)); then
    p="$(time_once run_program)"
    b="$(time_once run_bare)"
  else
    b="$(time_once run_bare)"
    p="$(time_once run_program)"
  fi
  program_times+=("$p")
  bare_times+=("$b")
  awk -v r="$r" -v p="$p" -v b="$b" 'BEGIN { printf "%-6d %14.1f %14.1f %8.4f\n", r, p / 1000, b / 1000, p / b }'
done

# The same pair with a renderer that does nothing isolates the program's own work (and its launch
# mechanism) from gnuplot's much larger and noisier run time.
mkdir noop_renderer
printf '#!/bin/sh\nexit 0\n' > noop_renderer/gnuplot
chmod +x noop_renderer/gnuplot
noop_program=0
noop_bare=0
noop_rounds=$((rounds * 4))
for ((r = 1; r <= noop_rounds; ++r)); do
  p="$(PATH="$work/noop_renderer:$PATH" time_once run_program)"
  b="$(PATH="$work/noop_renderer:$PATH" time_once run_bare)"
  noop_program=$((noop_program + p))
  noop_bare=$((noop_bare + b))
done

awk -v ps="${program_times[*]}" -v bs="${bare_times[*]}" -v limit="$limit_percent" -v frames="$frames" \
  -v noop_program="$noop_program" -v noop_bare="$noop_bare" -v noop_rounds="$noop_rounds" '
BEGIN {
  n = split(ps, p, " "); split(bs, b, " ")
  for (i = 1; i <= n; ++i) { tp += p[i]; tb += b[i]; ratio[i] = p[i] / b[i] }
  # median of the per-round ratios
  for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (ratio[j] < ratio[i]) { t = ratio[i]; ratio[i] = ratio[j]; ratio[j] = t }
  median = (n % 2) ? ratio[(n + 1) / 2] : (ratio[n / 2] + ratio[n / 2 + 1]) / 2
  overall = tp / tb
  added = (overall - 1) * 100
  printf "total: wave_frames %.1f ms, bare launches %.1f ms over %d rounds\n", tp / 1000, tb / 1000, n
  printf "ratio wave_frames / bare launches: %.4f (rounds: median %.4f, from %.4f to %.4f)\n", overall, median, ratio[1], ratio[n]
  printf "own work per frame: %.3f ms; adds %.2f%% to the launches\n", (tp - tb) / n / frames / 1000, added
  noop_added = (noop_program - noop_bare) / noop_rounds
  printf "with a renderer that does nothing (%d rounds): wave_frames %.1f ms, bare launches %.1f ms per run;\n", noop_rounds, noop_program / noop_rounds / 1000, noop_bare / noop_rounds / 1000
  printf "  own work %.2f ms per run, %.2f%% of the real launches\n", noop_added / 1000, noop_added / (tb / n) * 100
  met = added <= limit
  printf "at most %d%%: %s\n", limit, met ? "yes" : "no"
  exit met ? 0 : 1
}'
