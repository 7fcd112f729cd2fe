#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows zip of a built windows preset: cpack, then its files: the two programs, README.txt
# and LICENSE.txt with CR LF line ends, the README telling how gnuplot is started for .plt files.
# Usage: windows_zip_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build="$1"; source_dir="$2"; version="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/fixedtext-zip.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
name="fixedtext-programs-$version-win32"
zip="$work/packages/$name.zip"
[ -f "$zip" ] || { echo "FAIL: no $name.zip: $(ls "$work/packages")" >&2; exit 1; }

listed="$(cmake -E tar tf "$zip" | grep -v '/$' | sort | tr '\n' ' ')"
expected="$name/LICENSE.txt $name/README.txt $name/bin/curve_samples.exe $name/bin/wave_frames.exe "
[ "$listed" = "$expected" ] || fail "the zip holds '$listed', not '$expected'"
(cd "$work" && cmake -E tar xf "$zip")
for text in README.txt LICENSE.txt; do
    file="$work/$name/$text"
    lines="$(wc -l <"$file")"
    crlf="$(grep -c $'\r$' "$file" || true)"
    [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "$text: $crlf of $lines lines end in CR LF"
done
tr -d '\r' <"$work/$name/LICENSE.txt" | cmp -s - "$source_dir/LICENSE" || fail "LICENSE.txt is not the licence"
grep -q 'gnuplot' "$work/$name/README.txt" && grep -q '\.plt files' "$work/$name/README.txt" ||
    fail "README.txt does not tell that gnuplot must open .plt files"
grep -q "$version" "$work/$name/README.txt" || fail "README.txt does not name version $version"

[ "$failures" -eq 0 ] || exit 1
echo "windows zip: $name.zip holds the programs, README.txt and LICENSE.txt"
