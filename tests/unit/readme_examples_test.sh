#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Extracts the examples of the README and of docs/ with their outputs, builds and runs each
# example, and compares byte for byte. Usage: readme_examples_test.sh SOURCE_DIR LIBRARY CXX "FLAGS"
set -euo pipefail
source_dir="$1"; library="$2"; cxx="$3"; flags="$4"

work="$(mktemp -d "${TMPDIR:-/tmp}/fixedtext-readme.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# An example marker names the next cpp block; output markers (one or more) name the next text
# block, which is then the expected output of each of them.
awk -v dir="$work" '
  /^<!-- example: [a-z_]+ -->$/ { name = $3; want = "cpp"; next }
  /^<!-- output of [a-z_]+: (table\.txt|stdout) -->$/ {
    sub(":", "", $4); outputs[++n] = $4 "." $5; want = "text"; next }
  want != "" && $0 == "```" want { inside = 1; next }
  inside && $0 == "```" {
    inside = 0
    if (want == "cpp") close(dir "/" name ".cpp")
    else { for (k = 1; k <= n; ++k) close(dir "/" outputs[k] ".expected"); n = 0 }
    want = ""; next }
  inside && want == "cpp" { print > (dir "/" name ".cpp") }
  inside && want == "text" { for (k = 1; k <= n; ++k) print > (dir "/" outputs[k] ".expected") }
' "$source_dir/README.md" "$source_dir"/docs/*.md

examples=0
for source in "$work"/*.cpp; do
  name="$(basename "$source" .cpp)"
  libraries=("$library")
  if grep -q '#include <fmt/' "$source"; then
    # {fmt} serves only the comparison: without it that example is left out, and said so.
    if ! echo '#include <fmt/os.h>' | "$cxx" -std=c++20 -fsyntax-only -x c++ - 2>/dev/null; then
      echo "skipped: $name needs {fmt}, which is not installed"; continue
    fi
    libraries+=(-lfmt)
  fi
  examples=$((examples + 1))
  # shellcheck disable=SC2086
  if ! "$cxx" -std=c++20 -Wall -Wextra -Werror $flags -I"$source_dir/include" "$source" "${libraries[@]}" \
       -o "$work/$name" 2>"$work/$name.build.log"; then
    cat "$work/$name.build.log" >&2; fail "$name does not build"; continue
  fi
  mkdir "$work/run_$name"
  status=0
  (cd "$work/run_$name" && "$work/$name" >stdout) || status=$?
  [ "$status" -eq 0 ] || fail "$name exited with status $status"
  compared=0
  for what in table.txt stdout; do
    expected="$work/$name.$what.expected"
    [ -f "$expected" ] || continue
    compared=1
    cmp -s "$expected" "$work/run_$name/$what" || {
      fail "$name: $what differs from the page"; diff "$expected" "$work/run_$name/$what" >&2 || true; }
  done
  [ "$compared" -eq 1 ] || fail "$name: its page shows no output for it"
done
[ "$examples" -ge 6 ] || fail "only $examples examples found in the README and docs/"

[ "$failures" -eq 0 ] || exit 1
echo "readme: $examples examples build, run and write what their pages show"
