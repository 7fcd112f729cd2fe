#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The 32-bit Windows programs under wine: console output, files and failure reports, compared
# byte for byte with CR LF records against the Linux build and against independent arithmetic.
# Usage: test_windows.sh [build-dir]   (default build/windows; the Linux reference programs are
# built in <build-dir>/linux-reference, the wine prefix lives in <build-dir>/wineprefix)
# FIXEDTEXT_LINUX_REFERENCE names a configured Linux release build (with the tests) to take the
# reference programs from instead: scripts/test.sh passes build/default, which is built already.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(mkdir -p "${1:-$root/build/windows}" && cd "${1:-$root/build/windows}" && pwd)"
reference="$build/linux-reference"
configure_reference=1
if [ -n "${FIXEDTEXT_LINUX_REFERENCE:-}" ]; then
    reference="$(cd "$FIXEDTEXT_LINUX_REFERENCE" && pwd)"
    configure_reference=0
fi
jobs="${FIXEDTEXT_JOBS:-$(nproc)}"

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "  ok    $1"; }
fail() { failed=$((failed + 1)); echo "  FAIL  $1${2:+: $2}"; }
finish() {
    echo "windows: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}
# check_same NAME EXPECTED-FILE ACTUAL-FILE
check_same() {
    if [ ! -e "$3" ]; then
        fail "$1" "$(basename "$3") is missing"
    elif cmp -s "$2" "$3"; then
        pass "$1"
    else
        fail "$1" "$(cmp "$2" "$3" 2>&1 | head -n 1)"
    fi
}
# check_status NAME EXPECTED ACTUAL
check_status() {
    if [ "$2" = "$3" ]; then pass "$1"; else fail "$1" "exit status $3, expected $2"; fi
}
check_size() {
    local size
    size="$(stat -c %s "$3" 2>/dev/null || echo missing)"
    if [ "$size" = "$2" ]; then pass "$1"; else fail "$1" "$size bytes, expected $2"; fi
}
lf_to_crlf() { sed 's/$/\r/' "$1"; }

work="$(mktemp -d "${TMPDIR:-/tmp}/fixedtext-windows.XXXXXX")"
nobody_home=""
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k >/dev/null 2>&1
    if [ -n "$nobody_home" ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups \
            env HOME="$nobody_home" WINEPREFIX="$nobody_home/prefix" wineserver -k >/dev/null 2>&1
        rm -rf "$nobody_home"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "== windows build ($build)"
if ! "$root/scripts/setup.sh"; then
    fail "cross compiler, wine and the other tools installed"
    finish
fi
if cmake --preset windows -S "$root" -B "$build" >"$work/configure.log" 2>&1 &&
    cmake --build "$build" -j"$jobs" --target wave_frames curve_samples >"$work/build.log" 2>&1; then
    pass "cross build of wave_frames.exe and curve_samples.exe"
else
    cat "$work/configure.log" "$work/build.log" 2>/dev/null | tail -n 30
    fail "cross build of wave_frames.exe and curve_samples.exe"
    finish
fi
wave="$build/bin/wave_frames.exe"
curves="$build/bin/curve_samples.exe"
for exe in "$wave" "$curves"; do
    kind="$(file -b "$exe")"
    case "$kind" in
        "PE32 executable (console) Intel 80386"*) pass "$(basename "$exe") is a 32-bit console program" ;;
        *) fail "$(basename "$exe") is a 32-bit console program" "$kind" ;;
    esac
done
dlls="$(i686-w64-mingw32-objdump -p "$wave" "$curves" | sed -n 's/^\tDLL Name: //p' | sort -u |
    grep -viE '^(kernel32|msvcrt|user32|advapi32|ws2_32|shell32|ucrtbase)\.dll$|^api-ms-win-' || true)"
if [ -z "$dlls" ]; then pass "linked statically (system DLLs only)"; else fail "linked statically" "$(echo $dlls)"; fi

echo "== linux reference build ($reference)"
have_reference=0
# With the tests' support layer, for print_expected; only the programs and that are built.
if { [ "$configure_reference" -eq 0 ] ||
    cmake -S "$root" -B "$reference" -DCMAKE_BUILD_TYPE=Release -DFIXEDTEXT_BUILD_TESTS=ON \
        -DFIXEDTEXT_BUILD_BENCHMARKS=OFF >"$work/reference-configure.log" 2>&1; } &&
    cmake --build "$reference" -j"$jobs" --target wave_frames curve_samples print_expected \
        >"$work/reference-build.log" 2>&1; then
    # No renderer on the search path: only the files matter here.
    mkdir -p "$work/linux" "$work/no-programs"
    (cd "$work/linux" && PATH="$work/no-programs" "$reference/bin/wave_frames" >console.txt 2>/dev/null &&
        "$reference/bin/curve_samples") && have_reference=1
fi
if [ "$have_reference" -eq 1 ]; then
    for name in 30.dat 30.plt 06.dat 06.exp; do lf_to_crlf "$work/linux/$name" >"$work/linux/$name.crlf"; done
else
    tail -n 30 "$work/reference-build.log" 2>/dev/null
    fail "linux reference programs build and run"
fi
# check_reference ACTUAL-FILE: the Linux build's file of that name with CR LF records.
check_reference() {
    if [ "$have_reference" -eq 1 ]; then
        check_same "$(basename "$1") equals the Linux build's with CR LF" "$work/linux/$(basename "$1").crlf" "$1"
    fi
}

# Independent expectations: console records, frame 50's script as documented, and the tables as
# the tests' support layer computes them from the arithmetic alone.
for k in $(seq 1 50); do printf 'Iteracja numer %8d\r\n' "$k"; done >"$work/console.expected"
printf '%s\r\n' \
    " set terminal png enhanced font 'Arial' 12" \
    " set output '30_00000050.png'" \
    " set title 'Wykres y = f(x,t) dla t =     4.899998'" \
    " set xlabel 'os x [-]'" \
    " set ylabel 'os y [-]'" \
    " set grid" \
    " plot '30.dat' notitle with lines lt 1" \
    " exit gnuplot" >"$work/30.plt.expected"
for name in 30.dat 06.dat 06.exp; do
    "$reference/bin/print_expected" "$name" crlf >"$work/$name.expected" || fail "print_expected $name"
done
printf '%s\r\n' \
    "    0.000000    0.839417    0.538984" \
    "    0.200000    0.559890   -0.096067" \
    "    0.400000    0.953384   -0.717602" \
    "    1.400000    0.001650    0.002870" \
    "    9.800000    0.478148   -0.432834" >"$work/06.exp.rows.expected"

echo "== wine prefix ($WINEPREFIX)"
if wine wineboot --init >"$work/wineboot.log" 2>&1 && wineserver -w; then
    pass "wine prefix ready"
else
    cat "$work/wineboot.log"
    fail "wine prefix ready"
    finish
fi

# run_in DIR EXE: runs EXE under wine in DIR, standard output and error to DIR/out and DIR/err.
run_in() {
    (cd "$1" && wine "$2" >out 2>err)
    status=$?
}

echo "== wave_frames.exe: a full run"
run="$work/wave-full"
mkdir -p "$run"
run_in "$run" "$wave"
check_status "wave_frames.exe ends with status 0" 0 "$status"
check_same "console: 50 progress records, each ending in one CR LF" "$work/console.expected" "$run/out"
check_same "30.dat holds frame 50's samples as computed independently" "$work/30.dat.expected" "$run/30.dat"
check_reference "$run/30.dat"
check_same "30.plt holds frame 50's script" "$work/30.plt.expected" "$run/30.plt"
check_reference "$run/30.plt"
check_size "30.dat is 1700 bytes" 1700 "$run/30.dat"
check_size "30.plt is 242 bytes" 242 "$run/30.plt"
# A drive path (Z:\...) selects the bare script name, which wine's shell does not know as a command.
shell_answers="$(grep -c "'30\.plt'" "$run/err")"
stderr_lines="$(wc -l <"$run/err")"
if [ "$shell_answers" -eq 50 ] && [ "$stderr_lines" -eq 50 ]; then
    pass "the shell was handed \"30.plt\" once per frame"
else
    fail "the shell was handed \"30.plt\" once per frame" "$shell_answers answers in $stderr_lines lines"
fi
pngs="$(find "$run" -name '*.png' | wc -l)"
if [ "$pngs" -eq 0 ]; then pass "no PNG without a renderer"; else fail "no PNG without a renderer" "$pngs found"; fi

echo "== wave_frames.exe: stale files, one stream for output and errors"
run="$work/wave-stale"
mkdir -p "$run"
head -c 5000 /dev/zero | tr '\0' 'x' >"$run/30.dat"
head -c 900 /dev/zero | tr '\0' 'y' >"$run/30.plt"
(cd "$run" && wine "$wave" >both 2>&1)
check_status "wave_frames.exe ends with status 0" 0 "$?"
check_same "a longer stale 30.dat is cut to the new records" "$work/wave-full/30.dat" "$run/30.dat"
check_same "a longer stale 30.plt is cut to the new records" "$work/wave-full/30.plt" "$run/30.plt"
# Each progress record must reach the stream before the shell of its frame answers.
if tr -d '\r' <"$run/both" | awk '
        NR % 2 == 1 { if ($0 != sprintf("Iteracja numer %8d", (NR + 1) / 2)) bad = 1 }
        NR % 2 == 0 { if (index($0, "'"'"'30.plt'"'"'") == 0) bad = 1 }
        END { exit (bad || NR != 100) }'; then
    pass "each progress record comes before its frame's shell output"
else
    fail "each progress record comes before its frame's shell output" "$(head -n 4 "$run/both" | cat -A | tr '\n' ' ')"
fi

echo "== curve_samples.exe"
run="$work/curves"
mkdir -p "$run"
run_in "$run" "$curves"
check_status "curve_samples.exe ends with status 0" 0 "$status"
if [ -e "$run/out" ] && [ ! -s "$run/out" ] && [ ! -s "$run/err" ]; then
    pass "curve_samples.exe prints nothing"
else
    fail "curve_samples.exe prints nothing"
fi
check_same "06.dat holds the reference table as computed independently" "$work/06.dat.expected" "$run/06.dat"
check_same "06.exp holds the scaled table as computed independently" "$work/06.exp.expected" "$run/06.exp"
check_reference "$run/06.dat"
check_reference "$run/06.exp"
sed -n '1p;2p;3p;8p;50p' "$run/06.exp" >"$run/06.exp.rows" 2>/dev/null
check_same "06.exp rows 1, 2, 3, 8 and 50" "$work/06.exp.rows.expected" "$run/06.exp.rows"
check_size "06.dat is 1900 bytes" 1900 "$run/06.dat"
check_size "06.exp is 1900 bytes" 1900 "$run/06.exp"

echo "== wave_frames.exe: failure reports"
first_record="$work/first-record.expected"
printf 'Iteracja numer %8d\r\n' 1 >"$first_record"
# A directory in the way: the runtime's error number for it is its own (access denied here).
run="$work/wave-directory"
mkdir -p "$run/30.dat"
run_in "$run" "$wave"
check_status "a directory named 30.dat: exit status 2" 2 "$status"
printf '%s\n' "At line 29 of file 30 (unit = 1, file = '')" \
    "Tabrix runtime error: Permission denied trying to open file '30.dat'" >"$run/err.expected"
check_same "a directory named 30.dat: report with LF line ends" "$run/err.expected" "$run/err"
check_same "a directory named 30.dat: the console keeps frame 1's record" "$first_record" "$run/out"

# Permission failures: as root the file system lets every open through, so run as nobody.
if [ "$(id -u)" -eq 0 ]; then
    nobody_home="$(mktemp -d "${TMPDIR:-/tmp}/fixedtext-wine-nobody.XXXXXX")"
    cp "$wave" "$nobody_home/wave_frames.exe"
    chown -R 65534:65534 "$nobody_home"
    chmod 755 "$nobody_home"
    as_user() {
        setpriv --reuid=65534 --regid=65534 --clear-groups \
            env HOME="$nobody_home" WINEPREFIX="$nobody_home/prefix" "$@"
    }
    user_wave="$nobody_home/wave_frames.exe"
    user_work="$nobody_home"
else
    as_user() { "$@"; }
    user_wave="$wave"
    user_work="$work"
fi
if as_user wine wineboot --init >"$work/wineboot-user.log" 2>&1 && as_user wineserver -w; then
    run="$user_work/wave-unreadable"
    as_user mkdir "$run"
    as_user sh -c "printf 'old\r\n' >'$run/30.dat' && chmod 000 '$run/30.dat'"
    (cd "$run" && as_user wine "$user_wave" >"$work/unreadable.out" 2>"$work/unreadable.err")
    check_status "an unreadable 30.dat: exit status 2" 2 "$?"
    printf '%s\n' "At line 29 of file 30 (unit = 1, file = '')" \
        "Tabrix runtime error: Permission denied trying to open file '30.dat'" >"$work/unreadable.expected"
    check_same "an unreadable 30.dat: report" "$work/unreadable.expected" "$work/unreadable.err"
    check_same "an unreadable 30.dat: the console keeps frame 1's record" "$first_record" "$work/unreadable.out"

    run="$user_work/wave-read-only"
    as_user mkdir "$run"
    printf 'old content\r\n' >"$work/read-only.old"
    as_user sh -c "cat >'$run/30.dat' && chmod 444 '$run/30.dat'" <"$work/read-only.old"
    (cd "$run" && as_user wine "$user_wave" >"$work/read-only.out" 2>"$work/read-only.err")
    check_status "a read-only 30.dat: exit status 2" 2 "$?"
    printf '%s\n' "At line 33 of file 30 (unit = 1, file = '30.dat')" \
        "Tabrix runtime error: Cannot write to file opened for READ" >"$work/read-only.expected"
    check_same "a read-only 30.dat: report" "$work/read-only.expected" "$work/read-only.err"
    check_same "a read-only 30.dat: the file keeps its old content" "$work/read-only.old" "$run/30.dat"
else
    cat "$work/wineboot-user.log"
    fail "wine prefix for an unprivileged user"
fi

finish
