#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The page of scripts/performance.py made from the canned run of fixtures/performance_results.json.

Usage: performance_tables_test.py SCRIPT. The fixture's figures are chosen so that the medians,
spreads and ratios below can be worked out by hand; its benchmark contexts carry load averages
that the page must not show.
"""

import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parents[2] / "scripts" / "performance.py"
FIXTURE = Path(__file__).parent / "fixtures" / "performance_results.json"


def render(results, earlier_page=None):
    """The page made from these results, over an earlier page if one is given."""
    with tempfile.TemporaryDirectory() as directory:
        saved = Path(directory) / "results.json"
        saved.write_text(json.dumps(results))
        page = Path(directory) / "performance.md"
        if earlier_page is not None:
            page.write_text(earlier_page)
        subprocess.run([sys.executable, str(SCRIPT), "--from-results", str(saved), "--output", str(page)],
                       check=True, capture_output=True)
        return page.read_text()


def row(page, label):
    rows = [line for line in page.splitlines() if line.startswith(f"| {label} |")]
    if len(rows) != 1:
        raise AssertionError(f"{len(rows)} rows labelled {label!r}")
    return rows[0]


class performance_page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.results = json.loads(FIXTURE.read_text())
        cls.page = render(cls.results)

    def test_medians_spreads_and_ratios_of_one_run(self):
        # edit_fixed 12, 10, 14, 11, 13 ns: median 12, sample deviation sqrt(2.5) / 12 = 13.2 %;
        # to_chars 60, 66, 72, 90, 54: median 66, CV 20.2 %, 66 / 12 = 5.5 (goal 6 missed);
        # reference 9.6 / 12 = 0.8 (goal 1/1.2 missed); snprintf 250 / 12 = 20.8 (goal 20 met).
        self.assertEqual(
            row(self.page, "F12.6 uniform in [−10, 10]"),
            "| F12.6 uniform in [−10, 10] | 12.0 (13.2%) | 9.60 (0.0%) | 66.0 (20.2%) | 250 (0.0%) "
            "| 0.80× ✗ | 5.50× ✗ | 20.8× |")
        # Times without a count of items are an iteration's CPU time; 16 / 10 misses "≤ 1.3×".
        self.assertEqual(row(self.page, "I10 into an int"),
                         "| I10 into an int | 16.0 (0.0%) | 10.0 (0.0%) | 1.60× ✗ |")
        # One repetition has no spread; 1 ms at 10^4 and 2200 µs at 2·10^4 fit 108 ns a level.
        self.assertEqual(row(self.page, "20 000"), "| 20 000 | 2.20 |")
        self.assertIn("Fitted to a time proportional to the depth: 108 ns (groups) per level.", self.page)
        self.assertIn("to_chars F12.6 uniform in [−10, 10]: 3 of 10.", self.page)

    def test_goals_stand_in_the_headings(self):
        self.assertEqual(
            row(self.page, "ns per field | edit_fixed"),
            "| ns per field | edit_fixed | reference_fixed | to_chars | snprintf | reference / edit_fixed "
            "(goal ≥ 1/1.2) | to_chars / edit_fixed (goal ≥ 6×) | snprintf / edit_fixed (goal ≥ 20×) |")

    def test_whole_files_from_the_programs_reports(self):
        # 380.1 / 65.1 MB/s = 5.84 times the default's time; 380.1 / 232 = 1.64, short of 2.
        self.assertEqual(row(self.page, "format_record, 8 KiB buffer (the default)"),
                         "| format_record, 8 KiB buffer (the default) | 380 (330–442) | 29.0% | 97.3 | 1.00× "
                         "| 1.64× ✗ | 4028 / 3944 |")
        # 464 / 232 is the goal of 2 exactly: met.
        self.assertEqual(row(self.page, "format_record, 64 KiB buffer, no sync at close"),
                         "| format_record, 64 KiB buffer, no sync at close | 464 (450–470) | 4.3% | 79.7 | 0.82× "
                         "| 2.00× | 4136 / 4064 |")
        self.assertEqual(row(self.page, "fprintf"), "| fprintf | 65.1 (60.2–70.3) | 15.5% | 569 | 5.84× |  | 3976 / 3896 |")
        self.assertEqual(row(self.page, "`(I5,3F12.6)`"), "| `(I5,3F12.6)` | 371 (370–373) ✗ | 0.7% | 113 | 9 |")

    def test_what_is_missing_is_left_out_and_said(self):
        # {fmt}'s dependency was found, but the run has none of its benchmarks.
        self.assertIn("No result in this run for {fmt}: left out.", self.page)
        self.assertNotIn("{fmt} / edit_fixed", self.page)
        # fast_float was not found: its column and the ratios that need it go.
        self.assertIn("fast_float: not in this build (fast_float (Debian: libfast-float-dev) not found), left out.",
                      self.page)
        self.assertEqual(row(self.page, "F12.6"), "| F12.6 | 20.0 (0.0%) | 80.0 (0.0%) | 4.00× |")
        self.assertIn("No result in this run for the rows E15.8: left out.", self.page)
        self.assertIn("No result in this run for E12.5 single, E12.5 double,", self.page)
        without = json.loads(json.dumps(self.results))
        without["programs"]["file_throughput"] = {"missing": "{fmt} (Debian: libfmt-dev)"}
        page = render(without)
        self.assertIn("`file_throughput` is not in this build ({fmt} (Debian: libfmt-dev) not found): its table is "
                      "left out.", page)
        self.assertNotIn("| fprintf |", page)
        self.assertIn("| `(I5,3F12.6)` |", page)

    def test_the_command_and_the_machine_but_no_load(self):
        lines = self.page.splitlines()
        self.assertEqual(lines[0], "# Performance")
        self.assertIn("```sh\ntaskset -c 2-14 python3 scripts/performance.py\n```", self.page)
        self.assertIn("g++ (Debian 12.2.0-14+deb12u1) 12.2.0, Release (`-O3 -DNDEBUG`); CPU: AMD EPYC", self.page)
        self.assertIn("in 12 min 39 s", self.page)
        for load in ("load", "35.5", "40.25", "48.75"):
            self.assertNotIn(load, self.page.lower())

    def test_hand_written_sections_after_the_marker_are_kept(self):
        kept = "\n## Size and build time\n\n| unit | s |\n|---|---|\n| one.cpp | 3.1 |\n\n## Real-editing routes\n\nText.\n"
        for script_name in ("performance.py", "performance.sh"):
            marker = f"<!-- hand-written sections below are kept by scripts/{script_name} -->"
            earlier = "# Performance\n\nAn old table, replaced.\n\n" + marker + kept
            page = render(self.results, earlier)
            self.assertTrue(page.endswith(kept), script_name)
            self.assertNotIn("An old table", page)
            self.assertEqual(page.count("hand-written sections below"), 1)
        # Rendering again over its own page changes nothing.
        self.assertEqual(render(self.results, page), page)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
