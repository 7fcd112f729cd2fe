#!/usr/bin/env bash
# Builds the Debian package of the built tree with CPack in a temporary directory and checks its
# dependencies and that the programs, library, headers and package configuration sit under /usr.
# Usage: debian_package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build_dir="$1"; source_dir="$2"

work="$(mktemp -d "${TMPDIR:-/tmp}/fixedtext-deb.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if ! cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2; echo "FAIL: cpack -G DEB" >&2; exit 1
fi
packages=("$work"/*.deb)
[ "${#packages[@]}" -eq 1 ] && [ -f "${packages[0]}" ] || { echo "FAIL: expected one .deb, got: ${packages[*]}" >&2; exit 1; }
package="${packages[0]}"

depends="$(dpkg-deb -f "$package" Depends)"
for dependency in gnuplot-nox fonts-liberation libc6; do
  echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$dependency" ||
    fail "Depends lacks $dependency: $depends"
done

dpkg-deb -x "$package" "$work/root"
for program in wave_frames curve_samples; do
  [ -x "$work/root/usr/bin/$program" ] || fail "/usr/bin/$program missing or not executable"
done
for file in lib/libfixedtext.a lib/cmake/fixedtext/fixedtextConfig.cmake \
            lib/cmake/fixedtext/fixedtextConfigVersion.cmake lib/cmake/fixedtext/fixedtextTargets.cmake; do
  [ -f "$work/root/usr/$file" ] || fail "/usr/$file missing"
done
for header in "$source_dir"/fixedtext/*.hpp; do
  [ -f "$work/root/usr/include/fixedtext/$(basename "$header")" ] ||
    fail "/usr/include/fixedtext/$(basename "$header") missing"
done
# Nothing may escape the prefix (an absolute install destination would).
stray="$(cd "$work/root" && find . -mindepth 1 -maxdepth 1 ! -name usr)"
[ -z "$stray" ] || fail "files outside /usr: $stray"

[ "$failures" -eq 0 ] || exit 1
echo "debian package: $(basename "$package"), Depends: $depends"
