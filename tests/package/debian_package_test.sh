#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages from the source tree the way the deb and deb-shared workflow presets
# do (configure preset, build, cpack), in a temporary folder, and checks each package: its files,
# its dependencies, its copyright and changelog, and that lintian reports no error and no warning.
# Usage: debian_package_test.sh static|shared SOURCE_DIR VERSION MULTIARCH
set -euo pipefail
linkage="$1"; source_dir="$2"; version="$3"; multiarch="$4"; print_expected="$5"
preset=deb
[ "$linkage" = shared ] && preset=deb-shared
major="${version%%.*}"
deb_version="$version-1"
arch="$(dpkg --print-architecture)"

work="$(mktemp -d "${TMPDIR:-/tmp}/fixedtext-deb.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
run() {
    local log="$work/$1"; shift
    if ! "$@" >"$log" 2>&1; then cat "$log" >&2; echo "FAIL: $*" >&2; exit 1; fi
}
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (scripts/setup.sh test)" >&2; exit 1; }

run configure.log cmake --preset "$preset" -S "$source_dir" -B "$work/build"
run build.log cmake --build "$work/build" -j4
run cpack.log cpack --config "$work/build/CPackConfig.cmake" -B "$work/packages"
# cpack builds nothing but the library and the programs: no test was configured.
grep -q 'add_test' "$work/build/CTestTestfile.cmake" 2>/dev/null && fail "the package build has tests"

expected="fixedtext-programs_${deb_version}_$arch.deb libfixedtext-dev_${deb_version}_$arch.deb"
[ "$linkage" = shared ] && expected="$expected libfixedtext${major}_${deb_version}_$arch.deb"
expected="$(echo "$expected" | tr ' ' '\n' | sort | tr '\n' ' ')"
built="$(cd "$work/packages" && ls ./*.deb | sed 's|^\./||' | sort | tr '\n' ' ')"
[ "$built" = "$expected" ] || { echo "FAIL: packages are '$built', not '$expected'" >&2; exit 1; }

lib="usr/lib/$multiarch"
headers="$( (cd "$source_dir/include/fixedtext" && ls ./*.hpp ./detail/*.hpp | sed 's|^\./||'; echo version.hpp) |
    sed 's|^|usr/include/fixedtext/|')"
docs() { printf 'usr/share/doc/%s/changelog.Debian.gz\nusr/share/doc/%s/copyright\n' "$1" "$1"; }
cmake_files="$lib/cmake/fixedtext/fixedtextConfig.cmake
$lib/cmake/fixedtext/fixedtextConfigVersion.cmake
$lib/cmake/fixedtext/fixedtextTargets-release.cmake
$lib/cmake/fixedtext/fixedtextTargets.cmake
$lib/pkgconfig/fixedtext.pc"

# check_package NAME "EXPECTED FILES": the package's files (not folders), its documents, lintian.
check_package() {
    local name="$1" files="$2" deb="$work/packages/${1}_${deb_version}_$arch.deb"
    local listed
    listed="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort)"
    files="$( (echo "$files"; docs "$name") | sort)"
    [ "$listed" = "$files" ] || {
        fail "$name holds other files than expected"
        diff <(echo "$files") <(echo "$listed") >&2 || true; }
    dpkg-deb -x "$deb" "$work/root-$name"
    local doc="$work/root-$name/usr/share/doc/$name"
    cmp -s "$doc/copyright" "$source_dir/packaging/debian/copyright" || fail "$name: copyright differs"
    head -n 1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "$name: copyright is not in the machine-readable form"
    grep -q 'Permission is hereby granted, free of charge' "$doc/copyright" || fail "$name: copyright lacks the licence text"
    zcat "$doc/changelog.Debian.gz" | head -n 1 | grep -qF "fixedtext ($deb_version) " ||
        fail "$name: changelog does not begin with version $deb_version"
    [ "$(dpkg-deb -f "$deb" Version)" = "$deb_version" ] || fail "$name: version $(dpkg-deb -f "$deb" Version)"
    lintian --fail-on error,warning "$deb" >"$work/lintian-$name.log" 2>&1 || true
    if grep -E '^[EW]: ' "$work/lintian-$name.log" >&2; then fail "$name: lintian reports errors or warnings"; fi
}
depends_of() { dpkg-deb -f "$work/packages/${1}_${deb_version}_$arch.deb" Depends | tr ',' '\n' | sed 's/^ *//'; }

check_package fixedtext-programs "usr/bin/curve_samples
usr/bin/wave_frames
usr/share/man/man1/curve_samples.1.gz
usr/share/man/man1/wave_frames.1.gz"
for dependency in gnuplot-nox fonts-liberation libc6; do
    depends_of fixedtext-programs | sed 's/ .*//' | grep -qx "$dependency" ||
        fail "fixedtext-programs does not depend on $dependency"
done
# The programs link the library in, even from a shared build.
! depends_of fixedtext-programs | grep -q libfixedtext || fail "fixedtext-programs depends on a library package"
zcat "$work/root-fixedtext-programs/usr/share/man/man1/wave_frames.1.gz" | grep -q '^\.TH WAVE_FRAMES 1' ||
    fail "wave_frames.1 is not its manual page"

if [ "$linkage" = static ]; then
    check_package libfixedtext-dev "$headers
$cmake_files
$lib/libfixedtext.a"
    [ -z "$(depends_of libfixedtext-dev)" ] || fail "libfixedtext-dev depends on: $(depends_of libfixedtext-dev)"
else
    check_package libfixedtext-dev "$headers
$cmake_files
$lib/libfixedtext.so"
    [ "$(depends_of libfixedtext-dev)" = "libfixedtext$major (= $deb_version)" ] ||
        fail "libfixedtext-dev depends on '$(depends_of libfixedtext-dev)'"
    runtime="libfixedtext$major"
    check_package "$runtime" "$lib/libfixedtext.so.$major
$lib/libfixedtext.so.$version"
    ! depends_of "$runtime" | grep -q gnuplot || fail "$runtime depends on gnuplot"
    soname="$(readelf -d "$work/root-$runtime/$lib/libfixedtext.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
    [ "$soname" = "libfixedtext.so.$major" ] || fail "SONAME is '$soname'"
    dpkg-deb -e "$work/packages/${runtime}_${deb_version}_$arch.deb" "$work/control-$runtime"
    grep -qx "libfixedtext $major $runtime (= $deb_version)" "$work/control-$runtime/shlibs" ||
        fail "$runtime has no shlibs entry for libfixedtext.so.$major"
    grep -qx 'activate-noawait ldconfig' "$work/control-$runtime/triggers" || fail "$runtime lacks the ldconfig trigger"
fi
! depends_of libfixedtext-dev | grep -q gnuplot || fail "libfixedtext-dev depends on gnuplot"
grep -qx 'prefix=/usr' "$work/root-libfixedtext-dev/$lib/pkgconfig/fixedtext.pc" ||
    fail "fixedtext.pc does not name the prefix /usr"
# The packaged programs run: curve_samples writes the table that independent arithmetic gives.
mkdir "$work/run"
(cd "$work/run" && "$work/root-fixedtext-programs/usr/bin/curve_samples") || fail "the packaged curve_samples failed"
"$print_expected" 06.dat | cmp -s - "$work/run/06.dat" ||
    fail "the packaged curve_samples wrote another 06.dat"

# The development files work: a consumer finds the package in the unpacked tree (its CMake
# files know their place) and builds, links and runs against it.
merged="$work/merged"
mkdir "$merged"
for root in "$work"/root-lib*; do cp -a "$root/." "$merged/"; done
run consumer-configure.log cmake -S "$source_dir/tests/package/consumer" -B "$work/consumer" \
    -DFIXEDTEXT_ROUTE=find_package -DCMAKE_PREFIX_PATH="$merged/usr" -DFIXEDTEXT_EXPECTED_VERSION="$version" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
grep -qF "found in $merged/$lib/cmake/fixedtext" "$work/consumer-configure.log" ||
    fail "the consumer did not take the packaged library: $(grep 'found in' "$work/consumer-configure.log")"
run consumer-build.log cmake --build "$work/consumer" -j4
run consumer-test.log env LD_LIBRARY_PATH="$merged/$lib" ctest --test-dir "$work/consumer" --output-on-failure
needed="$(readelf -d "$work/consumer/write_table" | grep -c "NEEDED.*\[libfixedtext\.so\.$major\]" || true)"
if [ "$linkage" = shared ]; then
    [ "$needed" = 1 ] || fail "the consumer of libfixedtext-dev does not need libfixedtext.so.$major"
else
    [ "$needed" = 0 ] || fail "the consumer of the static libfixedtext-dev needs libfixedtext.so.$major"
fi

# No package carries lintian overrides.
for root in "$work"/root-*; do
    [ ! -e "$root/usr/share/lintian" ] || fail "$(basename "$root"): ships lintian overrides"
done

[ "$failures" -eq 0 ] || exit 1
echo "debian packages ($linkage): $built- lintian-clean"
