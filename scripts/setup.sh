#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs from Debian's packages what one job needs:
#   run   the main job (scripts/run.sh): build both programs, run them, make the pictures
#   test  the whole test suite (scripts/test.sh): the above, and GoogleTest, Google Benchmark,
#         {fmt}, clang with libc++ and libFuzzer, the MinGW cross compiler, 32-bit wine, lintian
# As root it installs what is missing; as another user it names the missing packages and stops.
#
# Usage: setup.sh [run|test]      (default: test)
#        setup.sh --list JOB      prints the job's packages, one a line, and installs nothing
set -euo pipefail

run_packages=(g++ cmake make gnuplot-nox fonts-liberation imagemagick)
test_packages=("${run_packages[@]}"
               libgtest-dev googletest libbenchmark-dev libfmt-dev libgmp-dev
               clang libclang-rt-dev libc++-dev libc++abi-dev clang-format clang-tidy
               g++-mingw-w64-i686 file util-linux perl git pkgconf dpkg-dev lintian doxygen
               pybind11-dev python3-dev python3-numpy python3-pandas python3-pytest python3-pip python3-venv
               python3-setuptools python3-wheel unzip)
# The Windows programs run under wine, which needs the i386 architecture.
test_i386_packages=(wine wine32:i386)

usage() { echo "usage: setup.sh [run|test] | setup.sh --list run|test" >&2; exit 2; }
list=0
if [ "${1:-}" = "--list" ]; then
    list=1
    shift
    [ $# -eq 1 ] || usage
fi
job="${1:-test}"
case "$job" in
    run) packages=("${run_packages[@]}"); i386_packages=() ;;
    test) packages=("${test_packages[@]}"); i386_packages=("${test_i386_packages[@]}") ;;
    *) usage ;;
esac

if [ $list -eq 1 ]; then
    printf '%s\n' "${packages[@]}" "${i386_packages[@]}"
    exit 0
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
i386_missing=()
for p in "${i386_packages[@]}"; do
    installed "$p" || i386_missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ] && [ ${#i386_missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "setup: the $job job needs these packages; as root run:" >&2
    if [ ${#missing[@]} -gt 0 ]; then
        echo "  apt-get install ${missing[*]}" >&2
    fi
    if [ ${#i386_missing[@]} -gt 0 ]; then
        echo "  dpkg --add-architecture i386 && apt-get update && apt-get install ${i386_missing[*]}" >&2
    fi
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ ${#i386_missing[@]} -gt 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ ${#i386_missing[@]} -gt 0 ]; then
    apt-get install -y -q "${i386_missing[@]}"
fi
