#!/usr/bin/env bash
# The whole test suite: release and sanitizer builds with their tests, a short fuzz run of the
# record-format parser, then the Windows build under wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/setup.sh"

for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" -S "$root" >/dev/null
  cmake --build "$root/build/$preset" -j"$jobs"
  echo "== $preset tests"
  ctest --test-dir "$root/build/$preset" -j"$jobs" --output-on-failure
done

echo "== API reference (any Doxygen warning fails)"
cmake --build "$root/build/default" --target api_docs

echo "== fuzz (short run)"
FUZZ_BUILD_DIR="$root/build/fuzz" "$root/fuzz/run_fuzz.sh" "${FUZZ_SECONDS:-30}"

echo "== windows build under wine"
"$root/scripts/test_windows.sh"
