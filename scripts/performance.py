#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the benchmarks of a release build once and writes docs/performance.md from that run.

    python3 scripts/performance.py [--build DIR] [--repetitions N] [--min-time SECONDS]
                                   [--records N] [--output FILE] [--results FILE] [--no-build]
    python3 scripts/performance.py --from-results FILE [--output FILE]

The Google Benchmark programs run with JSON output, N repetitions (default 5) in random
interleaving; file_throughput and file_reading write and read N records (default 10^7) as many
times. Every figure of the page comes from the one run: medians with their spread, and ratios of
two medians. The raw results are saved (--results, default DIR/performance-results.json), and
--from-results renders a saved run again without timing anything. What follows the marker line
in the output file is kept as it is: hand-written sections go there.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import time
from datetime import datetime, timezone
from pathlib import Path

MARKER = "<!-- hand-written sections below are kept by scripts/performance.py -->"
# Any marker of this kind counts, whatever script it names.
MARKER_PATTERN = re.compile(r"^<!-- hand-written sections below are kept by scripts/performance\.\w+ -->$")

GOOGLE_BENCHMARK_FLAGS = ["--benchmark_format=json", "--benchmark_enable_random_interleaving=true"]

# The programs, the dependencies they are built with (CMake package names, as in the cache) and
# the names those dependencies go by.
PROGRAMS = {
    "bench_fixedtext": ["benchmark", "fmt"],
    "bench_reading": ["benchmark"],
    "file_throughput": ["fmt"],
    "file_reading": [],
}
DEPENDENCY_NAMES = {
    "benchmark": "Google Benchmark (Debian: libbenchmark-dev)",
    "fmt": "{fmt} (Debian: libfmt-dev)",
    "FastFloat": "fast_float (Debian: libfast-float-dev)",
}

INPUT_SETS = [
    ("uniform", "uniform in [−10, 10]"),
    ("wave", "wave samples"),
    ("tables", "06 tables"),
    ("halfway", "exact ties"),
]

# ---------------------------------------------------------------------------------------------
# Running


def cache_entries(build):
    entries = {}
    cache = build / "CMakeCache.txt"
    for line in cache.read_text().splitlines():
        match = re.match(r"^([A-Za-z_0-9]+):[A-Z]+=(.*)$", line)
        if match:
            entries[match.group(1)] = match.group(2)
    return entries


def cpu_list(cpus):
    """2,3,4,7 -> "2-4,7"."""
    ranges = []
    for cpu in sorted(cpus):
        if ranges and ranges[-1][1] == cpu - 1:
            ranges[-1][1] = cpu
        else:
            ranges.append([cpu, cpu])
    return ",".join(str(a) if a == b else f"{a}-{b}" for a, b in ranges)


def machine(entries):
    # Through its real name, which its version line repeats (c++ is g++-12 on Debian 12).
    compiler = os.path.realpath(entries.get("CMAKE_CXX_COMPILER", "c++"))
    version = subprocess.run([compiler, "--version"], capture_output=True, text=True, check=False).stdout
    model = "unknown"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    return {
        "compiler": version.splitlines()[0] if version else compiler,
        "build_type": entries.get("CMAKE_BUILD_TYPE", ""),
        "flags": " ".join(
            f for f in (entries.get("CMAKE_CXX_FLAGS", ""), entries.get("CMAKE_CXX_FLAGS_RELEASE", "")) if f),
        "cpu": model,
        "cpus": os.cpu_count(),
        "cpus_used": cpu_list(os.sched_getaffinity(0)),
    }


def the_command(argv):
    used = os.sched_getaffinity(0)
    prefix = "" if len(used) == os.cpu_count() else f"taskset -c {cpu_list(used)} "
    return prefix + " ".join(["python3", "scripts/performance.py"] + argv)


def run_program(command):
    started = time.monotonic()
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    seconds = time.monotonic() - started
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({done.returncode}):\n{done.stderr}")
    return done.stdout, seconds


def run_all(args, argv):
    build = Path(args.build)
    entries = cache_entries(build)
    if entries.get("CMAKE_BUILD_TYPE") != "Release":
        sys.exit(f"{build} is not a release build (CMAKE_BUILD_TYPE={entries.get('CMAKE_BUILD_TYPE')})")
    found = {d: not entries.get(f"{d}_DIR", "NOTFOUND").endswith("NOTFOUND") for d in DEPENDENCY_NAMES}
    present = [p for p, needs in PROGRAMS.items() if all(found[d] for d in needs)]
    if not args.no_build and present:
        jobs = os.environ.get("FIXEDTEXT_JOBS", "4")
        subprocess.run(["cmake", "--build", str(build), "-j", jobs, "--target"] + present, check=True,
                       stdout=subprocess.DEVNULL)
    bin_dir = build / "bin"
    results = {
        "command": the_command(argv),
        "date": datetime.now(timezone.utc).strftime("%Y-%m-%d"),
        "machine": machine(entries),
        "dependencies": found,
        "programs": {},
    }
    repetitions = str(args.repetitions)
    records = str(args.records)
    started = time.monotonic()
    for program, needs in PROGRAMS.items():
        missing = [DEPENDENCY_NAMES[d] for d in needs if not found[d]]
        if missing:
            results["programs"][program] = {"missing": " and ".join(missing)}
            continue
        path = str(bin_dir / program)
        if not Path(path).exists():
            sys.exit(f"{path} is not built (build it, or run without --no-build)")
        if program.startswith("bench_"):
            command = [path] + GOOGLE_BENCHMARK_FLAGS + [f"--benchmark_repetitions={repetitions}"]
            if args.min_time:
                command.append(f"--benchmark_min_time={args.min_time}")
        else:
            command = [path, "--records", records, "--repetitions", repetitions]
            if program == "file_throughput":
                command += ["--memory-records", str(min(args.records, 1000000))]
        print(" ".join(command), file=sys.stderr, flush=True)
        output, seconds = run_program(command)
        entry = {"command": " ".join(command), "seconds": seconds}
        if program.startswith("bench_"):
            entry["json"] = json.loads(output)
        else:
            entry["output"] = output
        results["programs"][program] = entry
    results["seconds"] = time.monotonic() - started
    return results


# ---------------------------------------------------------------------------------------------
# Figures


class Sample:
    """The repetitions of one benchmark: its median and coefficient of variation."""

    def __init__(self, values):
        self.values = values
        self.median = statistics.median(values)
        self.cv = statistics.stdev(values) / statistics.mean(values) if len(values) > 1 else None


SECONDS_PER_UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def ns_per_item(entry):
    """The CPU time of one field or record: of the items counted, or else of an iteration."""
    if "items_per_second" in entry:
        return 1e9 / entry["items_per_second"]
    return entry["cpu_time"] * SECONDS_PER_UNIT[entry["time_unit"]] * 1e9


def cpu_ms(entry):
    return entry["cpu_time"] * SECONDS_PER_UNIT[entry["time_unit"]] * 1e3


def samples(report, measure):
    """Benchmark name -> Sample, from the single runs of a Google Benchmark JSON report."""
    values = {}
    for entry in report.get("benchmarks", []):
        if entry.get("run_type", "iteration") != "iteration" or entry.get("error_occurred"):
            continue
        try:
            value = measure(entry)
        except KeyError:
            continue  # not a measure of this kind, e.g. no items counted
        values.setdefault(entry["run_name"], []).append(value)
    return {name: Sample(v) for name, v in values.items()}


def counters(report, name):
    for entry in report.get("benchmarks", []):
        if entry.get("run_name") == name and entry.get("run_type", "iteration") == "iteration":
            return entry
    return None


def figure(value):
    """Three significant digits, never in exponent form."""
    if value >= 100:
        return f"{value:.0f}"
    if value >= 10:
        return f"{value:.1f}"
    return f"{value:.2f}"


def count(number):
    """10000000 -> "10 000 000"."""
    return f"{int(number):,}".replace(",", " ")


def with_spread(sample):
    if sample.cv is None:
        return figure(sample.median)
    return f"{figure(sample.median)} ({100 * sample.cv:.1f}%)"


class Goal:
    def __init__(self, relation, bound, text):
        self.relation, self.bound, self.text = relation, bound, text

    def met(self, ratio):
        return ratio >= self.bound if self.relation == "≥" else ratio <= self.bound

    def heading(self):
        return f"goal {self.relation} {self.text}"


def at_least(bound, text=None):
    return Goal("≥", bound, text or f"{bound:g}×")


def at_most(bound, text=None):
    return Goal("≤", bound, text or f"{bound:g}×")


def ratio_cell(ratio, goal):
    text = f"{figure(ratio)}×"
    return text + " ✗" if goal is not None and not goal.met(ratio) else text


class Table:
    """Rows of medians and the ratios of their columns.

    columns: (key, heading, dependency or None); rows: (label, {key: benchmark name});
    ratios: (numerator key, denominator key, heading, goal or None), each the numerator's time over
    the denominator's. A column that no row has is left out with its ratios, and said so.
    """

    def __init__(self, heading, columns, rows, ratios=()):
        self.heading, self.columns, self.rows, self.ratios = heading, columns, rows, ratios

    def render(self, figures, dependencies):
        present = [c for c in self.columns if any(cells.get(c[0]) in figures for _, cells in self.rows)]
        keys = {c[0] for c in present}
        ratios = [r for r in self.ratios if r[0] in keys and r[1] in keys]
        labels = [label for label, _ in self.rows]
        if not present:
            return [], [f"No result in this run for {', '.join(labels)}: left out."]
        notes, absent = [], []
        for key, heading, dependency in self.columns:
            if key in keys:
                continue
            if dependency and not dependencies.get(dependency, True):
                notes.append(f"{heading}: not in this build ({DEPENDENCY_NAMES[dependency]} not found), left out.")
            else:
                absent.append(heading)
        if absent:
            notes.append(f"No result in this run for {', '.join(absent)}: left out.")
        headings = [self.heading] + [c[1] for c in present]
        headings += [f"{r[2]} ({r[3].heading()})" if r[3] else r[2] for r in ratios]
        lines = ["| " + " | ".join(headings) + " |", "|" + "---|" * len(headings)]
        empty_rows = []
        for label, cells in self.rows:
            found = {key: figures[cells[key]] for key in keys if cells.get(key) in figures}
            if not found:
                empty_rows.append(label)
                continue
            row = [label] + [with_spread(found[c[0]]) if c[0] in found else "–" for c in present]
            for numerator, denominator, _, goal in ratios:
                if numerator in found and denominator in found:
                    row.append(ratio_cell(found[numerator].median / found[denominator].median, goal))
                else:
                    row.append("–")
            lines.append("| " + " | ".join(row) + " |")
        if empty_rows:
            notes.append(f"No result in this run for the rows {', '.join(empty_rows)}: left out.")
        return lines, notes


def section(title, intro, tables, figures, dependencies, after=None):
    lines = [f"## {title}", ""]
    if intro:
        lines += [intro, ""]
    any_rows = False
    for table in tables:
        rows, notes = table.render(figures, dependencies)
        if rows:
            any_rows = True
            lines += rows + [""]
        if notes:
            lines += [" ".join(notes), ""]
    if any_rows and after:
        lines += after(figures)
    return lines


def missing_program(results, program, what):
    entry = results["programs"].get(program)
    if entry is None:
        return f"`{program}` did not run: {what} left out."
    if "missing" in entry:
        return f"`{program}` is not in this build ({entry['missing']} not found): {what} left out."
    return None


# ---------------------------------------------------------------------------------------------
# The sections of bench_fixedtext


def field_table():
    rows = []
    for width in ("F16.6", "F12.6"):
        for name, label in INPUT_SETS:
            suffix = f"/{width}/{name}"
            keys = ("edit_fixed", "reference_fixed", "to_chars", "snprintf", "fmt")
            rows.append((f"{width} {label}", {key: key + suffix for key in keys}))
    columns = [("edit_fixed", "edit_fixed", None), ("reference_fixed", "reference_fixed", None),
               ("to_chars", "to_chars", None), ("snprintf", "snprintf", None), ("fmt", "{fmt}", "fmt")]
    ratios = [
        ("reference_fixed", "edit_fixed", "reference / edit_fixed", at_least(1 / 1.2, "1/1.2")),
        ("to_chars", "edit_fixed", "to_chars / edit_fixed", at_least(6)),
        ("snprintf", "edit_fixed", "snprintf / edit_fixed", at_least(20)),
        ("fmt", "edit_fixed", "{fmt} / edit_fixed", None),
    ]
    return Table("ns per field", columns, rows, ratios)


def differences(report):
    """The inputs that the anchors print otherwise than edit_fixed (they round ties to even)."""
    found = []
    for anchor, heading in (("to_chars", "to_chars"), ("snprintf", "snprintf"), ("fmt", "{fmt}")):
        for width in ("F16.6", "F12.6"):
            for name, label in INPUT_SETS:
                entry = counters(report, f"{anchor}/{width}/{name}")
                if entry and entry.get("differs"):
                    found.append(f"{heading} {width} {label}: {entry['differs']:.0f} of {entry['inputs']:.0f}")
    if not found:
        return ["The anchors print every input as `edit_fixed` does.", ""]
    return ["Inputs the anchors print otherwise (they round ties to even): " + "; ".join(found) + ".", ""]


def record_table():
    rows = []
    for name, label in INPUT_SETS:
        if name == "wave":
            continue  # its records are "(2F16.6)"
        rows.append((label, {
            "format_record": f"format_record/3F12.6/{name}",
            "doubles": f"format_record_doubles/3F12.6/{name}",
            "two_formats": f"format_record/3F12.6+3F16.2/{name}",
            "reference": f"reference_write/3F12.6/{name}",
            "fprintf": f"fprintf/3F12.6/{name}",
            "fmt": f"fmt_compiled/3F12.6/{name}",
        }))
    columns = [("format_record", "format_record", None), ("doubles", "format_record of doubles", None),
               ("two_formats", "format_record, two formats in turn", None),
               ("reference", "reference_write", None), ("fprintf", "fprintf", None),
               ("fmt", "{fmt} compiled + fwrite", "fmt")]
    ratios = [
        ("reference", "format_record", "reference / format_record", at_least(1 / 1.5, "1/1.5")),
        ("fprintf", "format_record", "fprintf / format_record", at_least(6)),
        ("fmt", "format_record", "{fmt} / format_record", at_least(3)),
    ]
    return Table('ns per record, "(3F12.6)" to a file', columns, rows, ratios)


REAL_ROWS = [
    ("E12_5", "E12.5", ("single", "double")),
    ("D12_5", "D12.5", ("single", "double")),
    ("ES14_6", "ES14.6", ("single", "double")),
    ("ES24_16", "ES24.16", ("double",)),
    ("EN15_6", "EN15.6", ("single", "double")),
    ("G14_6", "G14.6", ("single", "double")),
    ("F30_6", "F30.6", ("double",)),
    ("F16_6", "F16.6", ("double",)),
    ("F12_6", "F12.6", ("double",)),
]


def real_table():
    rows = []
    for name, label, kinds in REAL_ROWS:
        for kind in kinds:
            capture = f"{name}_{kind}"
            rows.append((f"{label} {kind}", {
                "edit_real": f"fixedtext_{kind}/{capture}",
                "real_editor": f"real_editor_{kind}/{capture}",
                "reference": f"reference_{kind}/{capture}",
                "to_chars": f"to_chars_{kind}/{capture}",
                "snprintf": f"snprintf_{kind}/{capture}",
            }))
    columns = [("edit_real", "edit_real", None), ("real_editor", "real_editor", None),
               ("reference", "reference", None), ("to_chars", "to_chars", None), ("snprintf", "snprintf", None)]
    ratios = [
        ("reference", "edit_real", "reference / edit_real", at_least(1 / 1.2, "1/1.2")),
        ("reference", "real_editor", "reference / real_editor", None),
        ("to_chars", "edit_real", "to_chars / edit_real", at_least(3)),
        ("snprintf", "edit_real", "snprintf / edit_real", at_least(10)),
    ]
    return Table("ns per field", columns, rows, ratios)


def conversion_table():
    rows = []
    for name, label in (("F12_6", "F12.6"), ("E15_8", "E15.8")):
        rows.append((label, {
            "prepared": f"reading_prepared/{name}",
            "scanned": f"reading_scanned/{name}",
            "fast_float": f"fast_float_field/{name}",
            "strtod": f"strtod_field/{name}",
        }))
    columns = [("prepared", "reading_prepared", None), ("scanned", "reading_scanned", None),
               ("fast_float", "fast_float", "FastFloat"), ("strtod", "strtod", None)]
    ratios = [
        ("fast_float", "prepared", "fast_float / prepared", None),
        ("strtod", "prepared", "strtod / prepared", None),
        ("fast_float", "scanned", "fast_float / scanned", None),
        ("strtod", "scanned", "strtod / scanned", None),
    ]
    return Table("ns per field", columns, rows, ratios)


def nesting_depths(report):
    depths = set()
    for entry in report.get("benchmarks", []):
        match = re.match(r"^nesting/\w+/(\d+)$", entry.get("run_name", ""))
        if match:
            depths.add(int(match.group(1)))
    return sorted(depths)


def nesting_table(depths):
    rows = [(count(d), {"groups": f"nesting/groups/{d}", "moves": f"nesting/moves/{d}"})
            for d in depths]
    columns = [("groups", "groups (ms)", None), ("moves", "moves (ms)", None)]
    return Table("depth", columns, rows)


def per_level(report):
    """The least-squares fit of time = c · depth through the medians, in ns per level."""
    figures = samples(report, cpu_ms)
    fits = []
    for family in ("groups", "moves"):
        points = [(d, figures[f"nesting/{family}/{d}"].median) for d in nesting_depths(report)
                  if f"nesting/{family}/{d}" in figures]
        if len(points) > 1:
            coefficient = sum(d * t for d, t in points) / sum(d * d for d, _ in points)
            fits.append(f"{figure(coefficient * 1e6)} ns ({family})")
    if not fits:
        return []
    return [f"Fitted to a time proportional to the depth: {' and '.join(fits)} per level.", ""]


def fixedtext_sections(results):
    report = results["programs"]["bench_fixedtext"]["json"]
    per_item = samples(report, ns_per_item)
    dependencies = results["dependencies"]
    lines = section(
        "F of singles, per field (`bench_fixedtext`)",
        "Each row is a set of benchmarks on identical inputs. `reference_fixed` is the single-descriptor "
        "editor of `benchmarks/reference_editor.hpp` (Fw.6 only, inlined into the loop), which "
        "`verify_reference_editor --full` holds byte for byte against `edit_fixed` on all 2^32 "
        "patterns for F12.6 and F16.6.",
        [field_table()], per_item, dependencies, after=lambda _: differences(report))
    lines += section(
        "Records to a file (`bench_fixedtext`)",
        "`format_record` writes to a file channel opened with a 64 KiB buffer and no sync at close, as the "
        "reference's file; the two-format column alternates `(3F12.6)` and `(3F16.2)` statements. "
        "`reference_write` is the reference editor writing the three fields and the terminator into a "
        "64 KiB buffer emptied with `write`.",
        [record_table()], per_item, dependencies)
    lines += section(
        "Real fields, per field (`bench_fixedtext`, `bench_real_editing.cpp`)",
        "4096 values of random sign with magnitudes spread evenly over 10^-10 … 10^10, as singles and as "
        "doubles. `real_editor` is the editor chosen once for the descriptor; `reference` the plain editor "
        "of the descriptor in `benchmarks/reference_real_editors.hpp` (exact on zero and magnitudes in "
        "[2^-34, 2^34) only). EN15.6 is timed against `%15.8e` and D12.5 against `%12.5e`, the nearest "
        "forms the anchors have; for F16.6 and F12.6 they print in full the values the library writes as "
        "asterisks.",
        [real_table()], per_item, dependencies)
    lines += section(
        "The conversion alone (`bench_fixedtext`, `bench_decimal_to_real.cpp`)",
        "4096 F12.6 fields (magnitudes spread evenly over 10^-3 … 10^5) and 4096 E15.8 fields "
        "(10^-10 … 10^10) read into doubles: `reading_prepared` is `decimal_to_real` alone on digits and "
        "exponent split out beforehand, `reading_scanned` adds a plain scan of the characters.",
        [conversion_table()], per_item, dependencies)
    lines += section(
        "Nesting depth (`bench_fixedtext`, `bench_nesting.cpp`)",
        "One statement into a text buffer under `depth` nested groups around one I1 (groups), and under "
        "`depth` nested groups of 2147483647 passes each around `TR1,TL1`, then an I1 (moves); CPU ms.",
        [nesting_table(nesting_depths(report))], samples(report, cpu_ms), dependencies,
        after=lambda _: per_level(report))
    return lines


# ---------------------------------------------------------------------------------------------
# Reading


def reading_sections(results):
    report = results["programs"]["bench_reading"]["json"]
    per_item = samples(report, ns_per_item)
    reals = []
    for name, label, sscanf in (("F12.6 double", "F12.6 into a double", "%12lf"),
                                ("E15.8 double", "E15.8 into a double", "%15lf")):
        reals.append((label, {
            "field": f"{name}/fixedtext field",
            "scan": f"{name}/fixedtext scan",
            "fast_float": f"{name}/fast_float from_chars",
            "strtod": f"{name}/strtod",
            "sscanf": f"{name}/sscanf {sscanf}",
        }))
    real_columns = [("field", "fixedtext field", None), ("scan", "fixedtext scan", None),
                    ("fast_float", "fast_float", "FastFloat"), ("strtod", "strtod", None),
                    ("sscanf", "sscanf", None)]
    real_ratios = [
        ("field", "fast_float", "field / fast_float", at_most(1.5)),
        ("strtod", "field", "strtod / field", at_least(4)),
        ("sscanf", "field", "sscanf / field", at_least(15)),
    ]
    integers = [("I10 into an int", {"field": "I10 int/fixedtext field", "scan": "I10 int/fixedtext scan",
                                     "from_chars": "I10 int/std::from_chars"})]
    integer_columns = [("field", "fixedtext field", None), ("scan", "fixedtext scan", None),
                       ("from_chars", "std::from_chars", None)]
    integer_ratios = [("field", "from_chars", "field / from_chars", at_most(1.3))]
    return section(
        "Reading one field (`bench_reading`)",
        "4096 different fields visited in turn, read by fixedtext and by the usual tools on the same "
        "characters (`fast_float::from_chars` and `std::from_chars` after the leading blanks, which they "
        "do not skip; `sscanf` with `%12lf` and `%15lf`). fixedtext is timed twice: the whole statement (`scan` of a one-field record) and "
        "the field alone (`read_real_value`, `read_integer_value`, as the statement calls them).",
        [Table("ns per field", real_columns, reals, real_ratios),
         Table("ns per field", integer_columns, integers, integer_ratios)],
        per_item, results["dependencies"])


# ---------------------------------------------------------------------------------------------
# Whole files: the text reports of file_throughput and file_reading

WRITER_LABELS = {
    "fixedtext format_record, 8 KiB buffer": "format_record, 8 KiB buffer (the default)",
    "fixedtext, 8 KiB, no sync at close": "format_record, 8 KiB buffer, no sync at close",
    "fixedtext format_record, 64 KiB buffer": "format_record, 64 KiB buffer",
    "fixedtext, 64 KiB, no sync at close": "format_record, 64 KiB buffer, no sync at close",
    "{fmt} FMT_COMPILE format_to + fwrite": "{fmt} compiled + fwrite",
    "{fmt} runtime format_to + fwrite": "{fmt} at run time + fwrite",
    "std::ofstream <<": "std::ofstream",
}
# The files' speed before flat records, the bar of the default writer.
EARLIER_FILES_MB_S = 232.0
WRITER_ROW = re.compile(r"^(?P<label>.+?)\s+(?P<median>[\d.]+)\s+(?P<low>[\d.]+)\s+(?P<high>[\d.]+)\s+"
                        r"(?P<spread>[\d.]+)%\s+(?P<ns>[\d.]+)\s+[\d.]+x\s+(?P<peak_small>\d+)\s+(?P<peak>\d+)$")


def throughput_section(results):
    entry = results["programs"]["file_throughput"]
    text = entry["output"].splitlines()
    header = re.match(r"^(\d+) records of \(3F12\.6\), (\w+) inputs, (\d+) interleaved repetitions", text[0])
    small = re.search(r"@(\d+)\s+@(\d+)\s*$", text[2]) if len(text) > 2 else None
    writers = [m.groupdict() for m in map(WRITER_ROW.match, text[3:]) if m]
    lines = ["## Whole files written (`file_throughput`)", ""]
    if not header or not writers:
        return lines + ["The report of `file_throughput` was not understood: its table is left out.", ""]
    records, inputs, repetitions = header.groups()
    lines += [
        f"{count(records)} records of `(3F12.6)` ({inputs} inputs) to a new file, once per writer and "
        f"repetition, {repetitions} repetitions with the writers interleaved, each run a process of its own; "
        "MB/s median (slowest–fastest), spread = (slowest − fastest) / median. Every file of fixedtext "
        "equals the reference's byte for byte.", ""]
    default = float(writers[0]["median"])
    peaks = f"peak KiB at {count(small.group(1))} / {count(small.group(2))} records" if small else "peak KiB"
    lines += [f"| writer | MB/s | spread | ns per record | time / format_record 8 KiB | ÷ {EARLIER_FILES_MB_S:.0f} "
              f"MB/s, files before flat records (goal ≥ 2×) | {peaks} |",
              "|---|---|---|---|---|---|---|"]
    goal = at_least(2)
    for w in writers:
        label = WRITER_LABELS.get(w["label"], w["label"])
        median = float(w["median"])
        earlier = ratio_cell(median / EARLIER_FILES_MB_S, goal) if label.startswith("format_record") else ""
        lines.append(f"| {label} | {figure(median)} ({figure(float(w['low']))}–{figure(float(w['high']))}) | "
                     f"{w['spread']}% | {figure(float(w['ns']))} | {figure(default / median)}× | "
                     f"{earlier} | {w['peak_small']} / {w['peak']} |")
    return lines + [""]


def reading_file_section(results):
    entry = results["programs"]["file_reading"]
    text = entry["output"]
    header = re.search(r"file_reading: (\d+) records of (\S+) \(([\d.]+) MB\), (\d+) passes", text)
    speed = re.search(r"MB/s median (\d+) \(min (\d+), max (\d+); spread ([\d.]+)%\)", text)
    ns = re.search(r"ns per record median ([\d.]+)", text)
    allocations = re.search(r"allocations while reading a whole file: (\d+)", text)
    read_back = re.search(r"values read back: (.+)", text)
    lines = ["## Whole files read (`file_reading`)", ""]
    if not (header and speed and ns and allocations):
        return lines + ["The report of `file_reading` was not understood: its table is left out.", ""]
    records, row_format, megabytes, passes = header.groups()
    median = float(speed.group(1))
    lines += [
        f"{count(records)} records of `{row_format}` ({megabytes} MB) written by the library, then the whole "
        f"file read {passes} times through `input_file` into an int and three doubles; values read back: "
        f"{read_back.group(1) if read_back else 'not reported'}.", "",
        "| file | MB/s (goal ≥ 400) | spread | ns per record | allocations while reading a file |",
        "|---|---|---|---|---|",
        f"| `{row_format}` | {speed.group(1)} ({speed.group(2)}–{speed.group(3)}){'' if median >= 400 else ' ✗'} | "
        f"{speed.group(4)}% | {figure(float(ns.group(1)))} | {allocations.group(1)} |",
        ""]
    return lines


# ---------------------------------------------------------------------------------------------
# The page


def minutes(seconds):
    whole = round(seconds)
    return f"{whole // 60} min {whole % 60} s" if whole >= 60 else f"{whole} s"


def page(results):
    m = results["machine"]
    cpus = f"{m['cpus']} logical CPUs" + (f", the run on {m['cpus_used']}" if m.get("cpus_used") else "")
    lines = [
        "# Performance",
        "",
        "<!-- Made by scripts/performance.py from one run: change the script, not the text above the marker. -->",
        "",
        "Every table below comes from one run of this command from the top of the tree, on a release "
        "build in `build/default`:",
        "",
        "```sh",
        results["command"],
        "```",
        "",
        f"Run on {results['date']} in {minutes(results['seconds'])}; {m['compiler']}, {m['build_type']} "
        f"(`{m['flags']}`); CPU: {m['cpu']} ({cpus}). The programs it ran:",
        "",
        "```sh",
    ]
    lines += [entry["command"] for entry in results["programs"].values() if "command" in entry]
    lines += [
        "```",
        "",
        "Google Benchmark figures are medians of the repetitions' CPU times with their coefficient of "
        "variation in parentheses. A ratio `X / Y` is X's median time over Y's from the same run (above "
        "1: Y is faster); ✗ marks a goal this run misses.",
        "",
    ]
    for program, what, render in (("bench_fixedtext", "its tables are", fixedtext_sections),
                                  ("bench_reading", "its tables are", reading_sections),
                                  ("file_throughput", "its table is", throughput_section),
                                  ("file_reading", "its table is", reading_file_section)):
        note = missing_program(results, program, what)
        lines += [note, ""] if note else render(results)
    return lines


def kept_sections(path):
    """What follows the marker line of an earlier page, or nothing."""
    if not path.exists():
        return []
    lines = path.read_text().splitlines()
    for index, line in enumerate(lines):
        if MARKER_PATTERN.match(line):
            return lines[index + 1:]
    print(f"{path}: no marker line, nothing kept", file=sys.stderr)
    return []


def write_page(results, output):
    kept = kept_sections(output)
    text = "\n".join(page(results) + [MARKER] + kept).rstrip("\n") + "\n"
    output.write_text(text)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/default", help="the release build (default: build/default)")
    parser.add_argument("--repetitions", type=int, default=5, help="repetitions of every benchmark (default 5)")
    parser.add_argument("--min-time", help="Google Benchmark's --benchmark_min_time, seconds")
    parser.add_argument("--records", type=int, default=10000000, help="records of the whole files (default 10^7)")
    parser.add_argument("--output", default="docs/performance.md", help="the page (default docs/performance.md)")
    parser.add_argument("--results", help="where to save the raw results (default BUILD/performance-results.json)")
    parser.add_argument("--from-results", help="render this saved run instead of running the benchmarks")
    parser.add_argument("--no-build", action="store_true", help="do not build the benchmark programs first")
    args = parser.parse_args(argv)
    if args.from_results:
        results = json.loads(Path(args.from_results).read_text())
    else:
        if args.repetitions < 1 or args.records < 1:
            parser.error("--repetitions and --records must be at least 1")
        results = run_all(args, argv)
        saved = Path(args.results or Path(args.build) / "performance-results.json")
        saved.write_text(json.dumps(results, indent=1) + "\n")
        print(f"results in {saved}", file=sys.stderr)
    write_page(results, Path(args.output))


if __name__ == "__main__":
    main(sys.argv[1:])
