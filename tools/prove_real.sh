#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The proof of real editing on doubles: verify_real over F, E, ES, EN and G under every rounding
# mode on 10^9 doubles each, then a few million for wide fields, for D, and with the scale
# factor, SP and DC. One summary line per run; the exit status is nonzero on any mismatch or
# failed run. Each run's full output goes to LOG_DIR.
#
# Usage: prove_real.sh [--verifier PATH] [--threads T] [--doubles N] [--few N] [--log-dir DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
verifier="$root/build/default/bin/verify_real"
threads=8
doubles=1000000000
few=4000000
log_dir="${TMPDIR:-/tmp}/prove_real.$$"
while [ $# -gt 0 ]; do
  case "$1" in
    --verifier) verifier="$2"; shift 2 ;;
    --threads) threads="$2"; shift 2 ;;
    --doubles) doubles="$2"; shift 2 ;;
    --few) few="$2"; shift 2 ;;
    --log-dir) log_dir="$2"; shift 2 ;;
    *) echo "usage: prove_real.sh [--verifier PATH] [--threads T] [--doubles N] [--few N] [--log-dir DIR]" >&2; exit 2 ;;
  esac
done
[ -x "$verifier" ] || { echo "prove_real: no verifier at $verifier (build the default preset)" >&2; exit 2; }
mkdir -p "$log_dir"

standard="F12.6 E12.5 ES14.6 EN15.6 G14.6"
wide="F25.10 E25.16 ES25.15 EN25.14 G25.16"
runs=(
  "$standard --mode all --doubles $doubles"
  "$wide --mode all --doubles $few"
  "$standard D12.5 --mode all --scale 2 --plus --comma --doubles $few"
  "$wide D25.16 --mode all --scale 2 --plus --comma --doubles $few"
  "$standard D12.5 --mode all --scale -2 --doubles $few"
  "$wide D25.16 --mode all --scale -2 --doubles $few"
)

failed=0
number=0
echo "prove_real: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $threads threads, logs in $log_dir"
for run in "${runs[@]}"; do
  number=$((number + 1))
  log="$log_dir/run$number.txt"
  read -r -a arguments <<< "$run"
  status=0
  "$verifier" "${arguments[@]}" --threads "$threads" > "$log" 2> "$log_dir/run$number.progress" || status=$?
  # Lines "DESCRIPTOR MODE...: N doubles checked, M mismatches", then "S seconds"; awk fails
  # when something differed or nothing was counted.
  differed=0
  summary=$(awk '/ doubles checked, / { combinations++; counted = $(NF-4); mismatches += $(NF-1) }
                 / seconds$/ { seconds = $1 }
                 END { printf "%d combinations x %s doubles, %d mismatches, %s s", combinations, counted, mismatches, seconds
                       exit mismatches > 0 || combinations == 0 }' "$log") || differed=1
  echo "run $number: verify_real $run --threads $threads: $summary (exit $status)"
  [ "$status" -eq 0 ] && [ "$differed" -eq 0 ] || failed=1
done
exit "$failed"
