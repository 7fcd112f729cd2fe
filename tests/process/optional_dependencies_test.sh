#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A plain configure of this project succeeds without a benchmark's dependency: the benchmark that
# needs it is turned off with a message naming what is missing, and the rest is still there.
# Each dependency is hidden from find_package (CMAKE_DISABLE_FIND_PACKAGE_<name>).
#
# Usage: optional_dependencies_test.sh SOURCE_DIR CXX
set -euo pipefail
source_dir="$1"; cxx="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/fixedtext-optional.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# configure NAME ARGUMENTS...: a configure of the programs and benchmarks, without the tests.
configure() {
    local name="$1"; shift
    if ! cmake -S "$source_dir" -B "$work/$name" -DCMAKE_CXX_COMPILER="$cxx" -DFIXEDTEXT_BUILD_TESTS=OFF \
        "$@" >"$work/$name.log" 2>&1; then
        cat "$work/$name.log" >&2
        fail "$name: the configure failed"
        return 1
    fi
    cmake --build "$work/$name" --target help >"$work/$name.targets"
}
said() { grep -qF -- "$2" "$work/$1.log" || fail "$1: no message '$2'"; }
has_target() { grep -qE "^\.\.\. $2( |$)" "$work/$1.targets" || fail "$1: no target $2"; }
lacks_target() { ! grep -qE "^\.\.\. $2( |$)" "$work/$1.targets" || fail "$1: a target $2"; }

if configure without_fmt -DCMAKE_DISABLE_FIND_PACKAGE_fmt=ON; then
    said without_fmt "{fmt} (Debian: libfmt-dev) not found, bench_fixedtext is not built"
    said without_fmt "{fmt} not found (Debian: libfmt-dev), file_throughput is not built"
    lacks_target without_fmt bench_fixedtext
    lacks_target without_fmt file_throughput
    has_target without_fmt lock_cost
    has_target without_fmt wave_frames
fi
if configure without_benchmark -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON; then
    said without_benchmark "Google Benchmark (Debian: libbenchmark-dev) not found, bench_fixedtext is not built"
    lacks_target without_benchmark bench_fixedtext
    has_target without_benchmark lock_cost
fi
if configure without_either -DCMAKE_DISABLE_FIND_PACKAGE_fmt=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON; then
    said without_either "Google Benchmark (Debian: libbenchmark-dev) and {fmt} (Debian: libfmt-dev) not found, bench_fixedtext is not built"
    lacks_target without_either file_throughput
    has_target without_either curve_samples
fi

[ "$failures" -eq 0 ] || exit 1
echo "optional dependencies: each missing one turns its benchmark off, the configure goes on"
