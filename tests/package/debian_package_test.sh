#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages from the source tree the way the deb and deb-shared workflow presets
# do (configure preset, build, cpack), in a temporary folder, and checks each package: its files,
# its dependencies, its copyright and changelog, and that lintian reports no error and no warning.
# The packaged programs, library and Python module are then run from the unpacked packages.
# Usage: debian_package_test.sh static|shared SOURCE_DIR VERSION MULTIARCH PRINT_EXPECTED PYTHON_PACKAGE
#   PYTHON_PACKAGE  ON when the static build must make python3-fixedtext (for Debian's python3)
set -euo pipefail
linkage="$1"; source_dir="$2"; version="$3"; multiarch="$4"; print_expected="$5"; python_package="$6"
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
# The module is the same in either build, so only the static one packages it.
[ "$linkage" = static ] && [ "$python_package" = ON ] && expected="$expected python3-fixedtext_${deb_version}_$arch.deb"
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

# The Python package: Debian's python3 imports it from the unpacked tree, and what savetxt writes
# loadtxt reads back bit for bit.
if [ "$linkage" = static ] && [ "$python_package" = ON ]; then
    python=/usr/bin/python3
    read -r python_version extension_suffix < <("$python" -c \
        'import sys, sysconfig; print("%d.%d" % sys.version_info[:2], sysconfig.get_config_var("EXT_SUFFIX"))')
    package_dir=usr/lib/python3/dist-packages/fixedtext
    check_package python3-fixedtext "$package_dir/__init__.py
$package_dir/__init__.pyi
$package_dir/py.typed
$package_dir/_fixedtext$extension_suffix"
    python_deb="$work/packages/python3-fixedtext_${deb_version}_$arch.deb"
    [ "$(dpkg-deb -f "$python_deb" Section)" = python ] || fail "python3-fixedtext is in section $(dpkg-deb -f "$python_deb" Section)"
    [ "$(dpkg-deb -f "$python_deb" Architecture)" = "$arch" ] ||
        fail "python3-fixedtext is for architecture $(dpkg-deb -f "$python_deb" Architecture)"
    # The interpreter versions whose ABI the module's name carries, numpy, and the C++ run-time.
    next_version="${python_version%%.*}.$((${python_version#*.} + 1))"
    for dependency in "python3 (>= $python_version~)" "python3 (<< $next_version)" python3-numpy; do
        depends_of python3-fixedtext | grep -qxF "$dependency" || fail "python3-fixedtext does not depend on $dependency"
    done
    for dependency in libc6 libstdc++6; do
        depends_of python3-fixedtext | sed 's/ .*//' | grep -qx "$dependency" ||
            fail "python3-fixedtext does not depend on $dependency"
    done
    # The library is linked into the module.
    ! depends_of python3-fixedtext | grep -q libfixedtext || fail "python3-fixedtext depends on a library package"
    ! readelf -d "$work/root-python3-fixedtext/$package_dir/_fixedtext$extension_suffix" | grep -q 'NEEDED.*libfixedtext' ||
        fail "the packaged module needs libfixedtext"
    # Byte-compiled when installed, and the byte code removed before the package is.
    dpkg-deb -e "$python_deb" "$work/control-python3-fixedtext"
    grep -q '^ *py3compile -p python3-fixedtext$' "$work/control-python3-fixedtext/postinst" ||
        fail "python3-fixedtext's postinst does not byte-compile the package"
    grep -q '^ *py3clean -p python3-fixedtext$' "$work/control-python3-fixedtext/prerm" ||
        fail "python3-fixedtext's prerm does not remove the byte code"
    mkdir "$work/python-run"
    site="$work/root-python3-fixedtext/usr/lib/python3/dist-packages"
    got="$(cd "$work/python-run" && env -i PATH=/usr/bin:/bin HOME="$work/python-run" PYTHONNOUSERSITE=1 \
        PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$site" "$python" -c '
import sys
import numpy as np
import fixedtext
for module in (fixedtext, fixedtext._fixedtext):
    assert module.__file__.startswith(sys.argv[1] + "/"), module.__file__
bits = np.random.default_rng(26).integers(0, 2**63, size=3000, dtype=np.uint64)
bits[::2] |= np.uint64(2**63)
X = bits.view(np.float64)
X = X[np.isfinite(X)]
X = np.concatenate([X[: len(X) // 3 * 3], [np.finfo(float).max, np.finfo(float).smallest_subnormal, -0.0]])
X = X.reshape(-1, 3)
fixedtext.savetxt("table.txt", X, "(3ES25.17)")
Y = fixedtext.loadtxt("table.txt", "(3ES25.17)")
assert Y.dtype == X.dtype and Y.shape == X.shape, (Y.dtype, Y.shape)
assert Y.tobytes() == X.tobytes(), "loadtxt did not give back what savetxt wrote"
print(fixedtext.format("(2F6.2)", 0.125, 1234.5))
' "$site")" || fail "the packaged Python module does not write and read an array"
    # 0.125 is a halfway case, rounded away from zero; 1234.50 does not fit its six columns.
    [ "$got" = "  0.13******" ] || fail "the packaged Python module wrote '$got'"
fi

# No package carries lintian overrides.
for root in "$work"/root-*; do
    [ ! -e "$root/usr/share/lintian" ] || fail "$(basename "$root"): ships lintian overrides"
done

[ "$failures" -eq 0 ] || exit 1
echo "debian packages ($linkage): $built- lintian-clean"
