#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The house style: every C++ file formatted as .clang-format says, and no clang-tidy finding in
# the library, the programs and the tools. Usage: check_style.sh [build-dir with compile_commands.json]
# FIXEDTEXT_JOBS limits the parallel clang-tidy runs (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${1:-$root/build/style}"

mapfile -t sources < <(git ls-files '*.cpp' '*.hpp' '*.h')
echo "== clang-format (${#sources[@]} files)"
clang-format --dry-run -Werror "${sources[@]}"

if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
mapfile -t tidy_sources < <(git ls-files 'src/*.cpp' 'programs/*.cpp' 'tools/*.cpp' \
                            | grep -v 'platform_windows.cpp')
echo "== clang-tidy (${#tidy_sources[@]} files)"
printf '%s\n' "${tidy_sources[@]}" | xargs -P "${FIXEDTEXT_JOBS:-$(nproc)}" -n 4 clang-tidy --quiet -p "$build" 2>/dev/null
echo "style: clean"
