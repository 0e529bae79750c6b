#!/usr/bin/python3
"""Times the lines of bench_expr in pandas on the same data, in the same run, and prints the ratios.

Usage: bench/expr_vs_pandas.py BUILD/bench/bench_expr [observations]

The benchmark program runs first (it needs nothing but itself); then the
same ten variables are made here from the same counter hash and each line
is timed in pandas. Needs Debian's python3-pandas; no test uses this script.
"""
import re
import subprocess
import sys
import time

import numpy as np
import pandas as pd

M64 = np.uint64(0xFFFFFFFFFFFFFFFF)


def bench_hash(k, i):
    """splitmix64 of a counter, as bench_hash in bench/expr.cpp."""
    with np.errstate(over="ignore"):
        h = i * np.uint64(0x9E3779B97F4A7C15) + np.uint64((k * 0xD1B54A32D192ED03) & 0xFFFFFFFFFFFFFFFF)
        h = (h ^ (h >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
        h = (h ^ (h >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
        return h ^ (h >> np.uint64(31))


def unit(k, i):
    return ((bench_hash(k, i) >> np.uint64(11)).astype(np.float64) + 0.5) * 2.0**-53


def make_frame(n):
    i = np.arange(1, n + 1, dtype=np.uint64)
    s = np.char.add(b"s", np.char.zfill((bench_hash(10, i) % np.uint64(10000000)).astype("S7"), 7))
    return pd.DataFrame({
        "x": unit(1, i),
        "z": unit(2, i),
        "i1": (bench_hash(3, i) % np.uint64(1000)).astype(np.int32),
        "i2": (bench_hash(4, i) % np.uint64(100000)).astype(np.int32),
        "f1": (unit(5, i) * 100).astype(np.float32),
        "f2": (unit(6, i) * 100).astype(np.float32),
        "d1": unit(7, i) * 1000 - 500,
        "d2": unit(8, i) * 1000 - 500,
        "b": (bench_hash(9, i) % np.uint64(100)).astype(np.int8),
        "s": s.astype("S8"),
    })


def timed(f):
    t0 = time.perf_counter()
    f()
    return time.perf_counter() - t0


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 10000000
    out = subprocess.run([sys.argv[1], str(n)], capture_output=True, text=True)
    sys.stdout.write(out.stdout)
    if out.returncode != 0:
        print("bench_expr failed:", out.returncode)
        return 1
    ours = {}
    for line in out.stdout.splitlines():
        m = re.match(r"^(.*?)\s+(-?[\d.]+) ns per observation", line)
        if m:
            ours[m.group(1)] = float(m.group(2))

    df = make_frame(n)
    fig = {}

    def gen_y():
        df["y"] = df["x"] * 2 + 1

    def gen_w():
        df["w"] = np.log(df["x"]) + np.sqrt(df["z"])

    def rep_y():
        df["y"] = np.where(df["x"] > df["z"], df["x"], df["z"])

    counted = []

    def count():
        counted.append(int(((df["x"] > 0.5) & (df["z"] < 0.5)).sum()))

    sorted_frame = []

    def sort_first():
        sorted_frame.append(df.sort_values("x"))

    def sort_again():
        sorted_frame.append(sorted_frame[0].sort_values("x"))

    fig["generate double y = x*2 + 1"] = timed(gen_y)
    fig["generate double w = ln(x) + sqrt(z)"] = timed(gen_w)
    fig["replace y = cond(x > z, x, z)"] = timed(rep_y)
    fig["count if x > 0.5 & z < 0.5"] = timed(count)
    fig["sort x"] = timed(sort_first)
    fig["sort x (sorted, records scattered)"] = timed(sort_again)

    print()
    print("pandas %s, %d observations, count %d" % (pd.__version__, n, counted[0]))
    print("%-40s %10s %10s %8s" % ("line", "ours ns", "pandas ns", "ratio"))
    for line, seconds in fig.items():
        theirs = seconds * 1e9 / n
        mine = ours.get(line)
        if mine is None:
            print("%-40s %10s %10.2f %8s" % (line, "-", theirs, "-"))
        else:
            print("%-40s %10.2f %10.2f %8.2f" % (line, mine, theirs, mine / theirs))
    limit = ours.get("plain loop: read x, write y")
    if limit is not None:
        print("%-40s %10.2f" % ("plain loop: read x, write y", limit))
    return 0


if __name__ == "__main__":
    sys.exit(main())
