# SPDX-License-Identifier: MIT
"""savetxt against numpy.savetxt and pandas.DataFrame.to_csv, and loadtxt against numpy.loadtxt
and pandas.read_fwf, on the same array and file, in one run.

    PYTHONPATH=build/default/python python3 python/benchmarks/bench_text.py [--rows N] [--repeat K]

Prints the median and the spread (min-max) of K runs for each, the ratios of the others' medians
to fixedtext's, savetxt on --threads threads against one on --big-rows rows, and the peak resident
memory of the process. Every write goes to a new file (the previous one is removed before the
clock starts); the big rows are also written over the file already there, which adds the freeing
of its pages by the system to every run.
"""
import argparse
import os
import resource
import statistics
import tempfile
import time

import numpy as np

import fixedtext


def timed(run, repeat, before=lambda: None):
    times = []
    for _ in range(repeat):
        before()
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times), min(times), max(times)


def show(name, result, base=None, goal=None):
    median, low, high = result
    line = f"  {name:28} {median * 1e3:8.1f} ms  ({low * 1e3:.1f}-{high * 1e3:.1f})"
    if base is not None:
        line += f"  {median / base:5.1f}x"
    if goal is not None:
        line += f"  (goal {goal}x: {'met' if median / base >= goal else 'not met'})"
    print(line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--big-rows", type=int, default=10_000_000)
    options = parser.parse_args()

    rng = np.random.default_rng(1)
    X = rng.uniform(-1000.0, 1000.0, (options.rows, 3))
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "table.txt")

    def new_file():
        if os.path.exists(path):
            os.remove(path)

    try:
        import pandas
    except ImportError:
        pandas = None
        print("pandas is not installed (Debian: python3-pandas): its rows are left out")

    writers = {"fixedtext.savetxt": lambda: fixedtext.savetxt(path, X, "(3F12.6)"),
               "numpy.savetxt": lambda: np.savetxt(path, X, fmt="%12.6f", delimiter="")}
    goals = {"numpy.savetxt": 15, "pandas.to_csv": 10}
    if pandas is not None:
        frame = pandas.DataFrame(X)
        writers["pandas.to_csv"] = lambda: frame.to_csv(path, header=False, index=False, float_format="%.6f")
    results = {name: timed(write, options.repeat, new_file) for name, write in writers.items()}
    base = results["fixedtext.savetxt"][0]
    print(f"writing {options.rows} x 3 float64, (3F12.6) / %12.6f, medians of {options.repeat} runs (min-max)")
    for name, result in results.items():
        show(name, result, base, goals.get(name))

    fixedtext.savetxt(path, X, "(3F12.6)")
    readers = {"fixedtext.loadtxt": lambda: fixedtext.loadtxt(path, "(3F12.6)"),
               f"fixedtext.loadtxt threads={options.threads}":
                   lambda: fixedtext.loadtxt(path, "(3F12.6)", threads=options.threads),
               "numpy.loadtxt": lambda: np.loadtxt(path)}
    if pandas is not None:
        readers["pandas.read_fwf"] = lambda: pandas.read_fwf(path, widths=[12, 12, 12], header=None)
    read_back = fixedtext.loadtxt(path, "(3F12.6)")
    assert np.array_equal(read_back, np.loadtxt(path))
    assert np.array_equal(read_back, fixedtext.loadtxt(path, "(3F12.6)", threads=options.threads))
    results = {name: timed(read, options.repeat) for name, read in readers.items()}
    print(f"reading it back ({os.path.getsize(path) / 1e6:.0f} MB); ratios to loadtxt on one thread, "
          f"and [to threads={options.threads}]")
    one = results["fixedtext.loadtxt"][0]
    many = results[f"fixedtext.loadtxt threads={options.threads}"][0]
    for name, result in results.items():
        show(name, result, one)
        if name in ("numpy.loadtxt", "pandas.read_fwf"):
            goal = 4 if name == "numpy.loadtxt" else 10
            print(f"  {'':28} [{result[0] / many:5.1f}x to threads={options.threads}; goal {goal}x: "
                  f"one thread {'met' if result[0] / one >= goal else 'not met'}, "
                  f"threads={options.threads} {'met' if result[0] / many >= goal else 'not met'}]")

    if options.big_rows:
        big = rng.uniform(-1000.0, 1000.0, (options.big_rows, 3))
        print(f"writing {options.big_rows} x 3, medians of 3 runs (min-max)")
        for where, before in (("a new file", new_file), ("over the file there", lambda: None)):
            fixedtext.savetxt(path, big, "(3F12.6)")
            one = timed(lambda: fixedtext.savetxt(path, big, "(3F12.6)"), 3, before)
            many = timed(lambda: fixedtext.savetxt(path, big, "(3F12.6)", threads=options.threads), 3, before)
            show(f"one thread, {where}", one)
            show(f"threads={options.threads}, {where}", many)
            print(f"  {'':28} one thread / threads={options.threads}: {one[0] / many[0]:.1f}x "
                  f"(goal 4x: {'met' if one[0] / many[0] >= 4 else 'not met'})")
    os.remove(path)
    os.rmdir(folder)
    print(f"peak RSS of the run {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.0f} MB "
          f"(the arrays: {X.nbytes / 1e6:.0f} MB and {options.big_rows * 24 / 1e6:.0f} MB)")


if __name__ == "__main__":
    main()
