# SPDX-License-Identifier: MIT
"""savetxt against numpy.savetxt and pandas.DataFrame.to_csv, and loadtxt against numpy.loadtxt
and pandas.read_fwf, on the same array and file, in one run.

    PYTHONPATH=build/default/python python3 python/benchmarks/bench_text.py [--rows N] [--repeat K]

Prints the median and the spread (min-max) of K runs for each, the ratios of the medians to
fixedtext's, the speed-up of savetxt on --threads threads on --big-rows rows, and the peak
resident memory of the process.
"""
import argparse
import os
import resource
import statistics
import tempfile
import time

import numpy as np

import fixedtext


def timed(write, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        write()
        times.append(time.perf_counter() - start)
    return statistics.median(times), min(times), max(times)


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
    writers = {"fixedtext.savetxt": lambda: fixedtext.savetxt(path, X, "(3F12.6)"),
               "numpy.savetxt": lambda: np.savetxt(path, X, fmt="%12.6f", delimiter="")}
    try:
        import pandas

        frame = pandas.DataFrame(X)
        writers["pandas.to_csv"] = lambda: frame.to_csv(path, header=False, index=False, float_format="%.6f")
    except ImportError:
        print("pandas not installed: its row is left out")

    results = {name: timed(write, options.repeat) for name, write in writers.items()}
    base = results["fixedtext.savetxt"][0]
    print(f"{options.rows} x 3 float64, (3F12.6) / %12.6f, {options.repeat} runs, load {os.getloadavg()[0]:.1f}")
    for name, (median, low, high) in results.items():
        print(f"  {name:20} {median * 1e3:9.1f} ms  ({low * 1e3:.1f}-{high * 1e3:.1f})  {median / base:6.1f}x")

    fixedtext.savetxt(path, X, "(3F12.6)")
    readers = {"fixedtext.loadtxt": lambda: fixedtext.loadtxt(path, "(3F12.6)"),
               "numpy.loadtxt": lambda: np.loadtxt(path)}
    try:
        import pandas

        readers["pandas.read_fwf"] = lambda: pandas.read_fwf(path, widths=[12, 12, 12], header=None)
    except ImportError:
        pass
    assert np.array_equal(fixedtext.loadtxt(path, "(3F12.6)"), np.loadtxt(path))
    results = {name: timed(read, options.repeat) for name, read in readers.items()}
    base = results["fixedtext.loadtxt"][0]
    print(f"reading it back, {os.path.getsize(path) / 1e6:.0f} MB")
    for name, (median, low, high) in results.items():
        print(f"  {name:20} {median * 1e3:9.1f} ms  ({low * 1e3:.1f}-{high * 1e3:.1f})  {median / base:6.1f}x")

    if options.big_rows:
        big = rng.uniform(-1000.0, 1000.0, (options.big_rows, 3))
        one = timed(lambda: fixedtext.savetxt(path, big, "(3F12.6)"), 3)
        many = timed(lambda: fixedtext.savetxt(path, big, "(3F12.6)", threads=options.threads), 3)
        print(f"{options.big_rows} x 3: one thread {one[0]:.2f} s ({one[1]:.2f}-{one[2]:.2f}), "
              f"{options.threads} threads {many[0]:.2f} s ({many[1]:.2f}-{many[2]:.2f}): {one[0] / many[0]:.1f}x")
    os.remove(path)
    os.rmdir(folder)
    print(f"peak RSS {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.0f} MB")


if __name__ == "__main__":
    main()
