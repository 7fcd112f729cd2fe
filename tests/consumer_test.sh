#!/usr/bin/env bash
# Installs the built tree into a temporary prefix, checks the installed layout, builds the
# consumer project against the installed package, runs it and compares its table byte for byte.
# Usage: consumer_test.sh BUILD_DIR SOURCE_DIR VERSION CXX_COMPILER "CXX_FLAGS" "LINKER_FLAGS" [PROGRAM...]
set -euo pipefail
build_dir="$1"; source_dir="$2"; version="$3"; cxx="$4"; cxx_flags="$5"; linker_flags="$6"
shift 6
programs=("$@")

work="$(mktemp -d "${TMPDIR:-/tmp}/fixedtext-consumer.XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

for program in "${programs[@]}"; do
  [ -x "$prefix/bin/$program" ] || fail "program $program not installed in bin/"
done
[ -f "$prefix/lib/libfixedtext.a" ] || fail "lib/libfixedtext.a not installed"
for file in fixedtextConfig.cmake fixedtextConfigVersion.cmake fixedtextTargets.cmake; do
  [ -f "$prefix/lib/cmake/fixedtext/$file" ] || fail "lib/cmake/fixedtext/$file not installed"
done
# Every public header, and nothing else, lands in include/fixedtext/.
expected_headers="$(cd "$source_dir/fixedtext" && ls ./*.hpp | sed 's|^\./||' | sort)"
installed_headers="$(cd "$prefix/include/fixedtext" 2>/dev/null && ls | sort || true)"
[ "$expected_headers" = "$installed_headers" ] || {
  fail "installed headers differ from fixedtext/*.hpp"
  diff <(echo "$expected_headers") <(echo "$installed_headers") >&2 || true; }

configure_consumer() {  # binary dir, required version
  cmake -S "$source_dir/tests/consumer" -B "$1" \
    -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
    -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror $cxx_flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" \
    -DFIXEDTEXT_REQUIRED_VERSION="$2"
}

if ! configure_consumer "$work/build" "$version" >"$work/configure.log" 2>&1; then
  cat "$work/configure.log" >&2; echo "FAIL: consumer does not configure against the package" >&2; exit 1
fi
grep -qF "fixedtext $version found in $prefix/lib/cmake/fixedtext" "$work/configure.log" ||
  fail "find_package did not take fixedtext $version from the installed prefix: $(grep 'found in' "$work/configure.log")"
if ! cmake --build "$work/build" >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2; echo "FAIL: consumer does not build against the package" >&2; exit 1
fi

# Another major version must be refused.
major="${version%%.*}"
if configure_consumer "$work/build-next-major" "$((major + 1)).0" >"$work/next-major.log" 2>&1; then
  fail "find_package(fixedtext $((major + 1)).0) accepted version $version"
fi

# A longer table.txt left behind: the first completed record cuts it.
mkdir "$work/run"
head -c 1000 /dev/zero | tr '\0' 'x' >"$work/run/table.txt"
status=0
(cd "$work/run" && "$work/build/write_table") || status=$?
[ "$status" -eq 0 ] || fail "write_table exited with status $status"
cmp "$source_dir/tests/consumer/expected_table.txt" "$work/run/table.txt" || {
  fail "table.txt differs from the expected table"
  diff "$source_dir/tests/consumer/expected_table.txt" "$work/run/table.txt" | head -c 2000 >&2 || true; }

[ "$failures" -eq 0 ] || exit 1
echo "consumer: installed package builds and writes the expected table"
