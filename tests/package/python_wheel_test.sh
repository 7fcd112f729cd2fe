#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Python package as a user gets it: a wheel built offline from the source tree with the
# distribution's setuptools and wheel, installed into a fresh virtual environment, imported and
# used there. Usage: python_wheel_test.sh SOURCE_DIR PYTHON
set -euo pipefail
source_dir="$1"; python="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/fixedtext-wheel.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A copy of the tree's files, so that the build leaves nothing in the source folder.
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mkdir "$work/tree"
    (cd "$source_dir" && git ls-files -z -co --exclude-standard | xargs -0 cp --parents -t "$work/tree/") ||
        fail "could not copy the source tree"
else
    cp -r "$source_dir" "$work/tree"
fi
"$python" -m pip wheel "$work/tree" --no-build-isolation --no-deps -w "$work/dist" >"$work/wheel.log" 2>&1 ||
    { tail -30 "$work/wheel.log" >&2; fail "pip wheel failed"; }
wheel="$(ls "$work"/dist/fixedtext-*.whl)" || fail "no wheel was built"
# numpy is the distribution's: the environment sees the system's packages, and nothing else is fetched.
"$python" -m venv --system-site-packages "$work/env" || fail "python3 -m venv failed"
"$work/env/bin/python" -m pip install --no-deps --no-index "$wheel" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "the wheel does not install"; }
cd "$work"
got="$("$work/env/bin/python" -c '
import numpy as np, fixedtext
assert fixedtext.__file__.startswith("'"$work"'/env/"), fixedtext.__file__
print(fixedtext.format("(3F12.6)", np.array([0.2, -0.0078125, 10.0], dtype=np.float32)))
')" || fail "the installed package does not run"
[ "$got" = "    0.200000   -0.007813   10.000000" ] || fail "the installed package wrote '$got'"
unzip -l "$wheel" | grep -q 'fixedtext/__init__.pyi' || fail "the wheel lacks the type stubs"
echo "wheel: $(basename "$wheel") builds offline, installs into a fresh environment and runs"
