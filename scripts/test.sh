#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite: the house style, then builds with their tests under g++ (release, address
# and thread sanitizers) and clang
# (with libstdc++ and with libc++), a short fuzz run of the record-format parser, then the Windows
# build under wine and its zip. FIXEDTEXT_JOBS limits the parallel jobs (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${FIXEDTEXT_JOBS:-$(nproc)}"
started=$SECONDS
took() { echo "   ($1: $((SECONDS - $2)) s)"; }

"$root/scripts/setup.sh" test

step=$SECONDS
echo "== style (clang-format, clang-tidy)"
"$root/scripts/check_style.sh"
took style "$step"

for preset in default asan tsan clang clang-libcxx; do
    step=$SECONDS
    echo "== $preset build"
    cmake --preset "$preset" -S "$root" >/dev/null
    cmake --build "$root/build/$preset" -j"$jobs"
    echo "== $preset tests"
    ctest --test-dir "$root/build/$preset" -j"$jobs" --output-on-failure
    took "$preset" "$step"
done

echo "== API reference (any Doxygen warning fails)"
cmake --build "$root/build/default" --target api_docs

step=$SECONDS
echo "== fuzz (short run)"
FUZZ_BUILD_DIR="$root/build/fuzz" "$root/fuzz/run_fuzz.sh" "${FUZZ_SECONDS:-30}"
took fuzz "$step"

step=$SECONDS
echo "== windows build under wine"
"$root/scripts/test_windows.sh"
echo "== windows zip"
bash "$root/tests/package/windows_zip_test.sh" "$root/build/windows" "$root" \
    "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build/windows/CMakeCache.txt")"
took windows "$step"
echo "test: everything passed in $((SECONDS - started)) s"
