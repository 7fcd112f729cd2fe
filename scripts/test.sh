#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite: the house style, then each build flavour with the tests it is for (the
# test presets of CMakePresets.json):
#   default        g++ release: every test
#   asan           g++ with AddressSanitizer and UndefinedBehaviorSanitizer: all but label slow
#   tsan           g++ with ThreadSanitizer: the suites that start threads (label threads)
#   clang          clang++ with libstdc++: builds everything, runs labels unit and compile
#   clang-libcxx   clang++ with libc++: the same
# then the API reference, a short fuzz run of the record-format parser, and the Windows build under
# wine and its zip. A table of each stage's wall time ends the run, failed or not.
#
# Usage: test.sh            everything, as CI runs it
#        test.sh --quick    the inner loop: the default build, labels unit and process, not slow
# FIXEDTEXT_JOBS limits the parallel jobs (default: all cores); FUZZ_SECONDS sets the fuzz run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="${FIXEDTEXT_JOBS:-$(nproc)}"
quick=0
case "${1:-}" in
    "") ;;
    --quick) quick=1 ;;
    *)
        echo "usage: test.sh [--quick]" >&2
        exit 2
        ;;
esac

stage_names=()
stage_times=()
stage=""
stage_started=0
started=$SECONDS
load_at_start="$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"
minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
end_stage() {
    if [ -n "$stage" ]; then
        stage_names+=("$stage${1:+ ($1)}")
        stage_times+=($((SECONDS - stage_started)))
        stage=""
    fi
}
begin_stage() {
    end_stage
    stage="$1"
    stage_started=$SECONDS
    echo "== $1"
}
stage_table() {
    local status=$?
    end_stage "$([ "$status" -eq 0 ] || echo FAILED)"
    echo
    echo "== stages (wall time on $(nproc) cores, $jobs jobs; load average at the start $load_at_start)"
    local i
    for i in "${!stage_names[@]}"; do
        printf '  %-32s %8s\n' "${stage_names[$i]}" "$(minutes "${stage_times[$i]}")"
    done
    printf '  %-32s %8s\n' "total" "$(minutes $((SECONDS - started)))"
    if [ "$status" -eq 0 ]; then
        echo "test: everything passed"
    else
        echo "test: FAILED (exit status $status)"
    fi
    exit "$status"
}
trap stage_table EXIT

# flavour PRESET: configure, build the preset's targets, run the preset's tests.
flavour() {
    begin_stage "$1 build"
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j"$jobs"
    begin_stage "$1 tests"
    ctest --preset "$1" -j"$jobs"
}

if [ "$quick" -eq 1 ]; then
    begin_stage "default build"
    cmake --preset default >/dev/null
    cmake --build --preset default -j"$jobs"
    begin_stage "quick tests (unit, process)"
    ctest --preset quick -j"$jobs"
    exit 0
fi

begin_stage "setup"
"$root/scripts/setup.sh" test

begin_stage "style (clang-format, clang-tidy)"
"$root/scripts/check_style.sh"

for preset in default asan tsan clang clang-libcxx; do
    flavour "$preset"
done

begin_stage "API reference (Doxygen)"
cmake --build "$root/build/default" --target api_docs

begin_stage "fuzz (short run)"
FUZZ_BUILD_DIR="$root/build/fuzz" "$root/fuzz/run_fuzz.sh" "${FUZZ_SECONDS:-30}"

begin_stage "windows build under wine"
FIXEDTEXT_LINUX_REFERENCE="$root/build/default" "$root/scripts/test_windows.sh"
begin_stage "windows zip"
bash "$root/tests/package/windows_zip_test.sh" "$root/build/windows" "$root" \
    "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build/windows/CMakeCache.txt")"
