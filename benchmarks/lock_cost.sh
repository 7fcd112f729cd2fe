#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the channel locks cost uncontended: lock_cost and lock_cost_without_locks (the same
# sources with the locks compiled out), run alternately in pairs. Each run gives its fastest
# round, the least disturbed by whatever else the machine runs; each pair a ratio.
#
# usage: benchmarks/lock_cost.sh BUILD_DIR [PAIRS] [threaded]   (PAIRS defaults to 40)
# "threaded": both run with an idle second thread, so the locks take their atomic exchange.
# Prints the median ratio and its quartiles; exit status 0 when the median adds at most 3%.
set -euo pipefail
export LC_ALL=C
build="$(cd "$1" && pwd)"
pairs="${2:-40}"
mode="${3:-}"
cmake --build "$build" --target lock_cost lock_cost_without_locks >/dev/null

fastest() { "$build/bin/$1" 7 100000 $mode | cut -d' ' -f2; }
ratios=()
with=()
without=()
for ((i = 0; i < pairs; ++i)); do
  # Alternate which goes first, so that a drift of the machine's load falls on both alike.
  if ((i % 2)); then a="$(fastest lock_cost)"; b="$(fastest lock_cost_without_locks)"
  else b="$(fastest lock_cost_without_locks)"; a="$(fastest lock_cost)"; fi
  with+=("$a")
  without+=("$b")
  ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.5f", a / b }')")
done
quantile() { printf '%s\n' "${@:2}" | sort -g | awk -v q="$1" '{v[NR] = $1} END {i = int(q * (NR - 1)) + 1; print v[i]}'; }
awk -v m="$(quantile 0.5 "${ratios[@]}")" -v lo="$(quantile 0.25 "${ratios[@]}")" -v hi="$(quantile 0.75 "${ratios[@]}")" \
    -v a="$(quantile 0.5 "${with[@]}")" -v b="$(quantile 0.5 "${without[@]}")" -v n="$pairs" -v mode="$mode" 'BEGIN {
  printf "%d pairs%s: ns per record (fastest round of each run, median) with locks %.1f, without %.1f\n", n, mode == "" ? "" : " (" mode ")", a, b
  printf "locks add %+.2f%% (median of pair ratios; quartiles %+.2f%% .. %+.2f%%)\n", (m - 1) * 100, (lo - 1) * 100, (hi - 1) * 100
  exit (m <= 1.03) ? 0 : 1
}'
