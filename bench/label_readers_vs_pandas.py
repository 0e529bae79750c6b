#!/usr/bin/python3
"""Times the readers that add value labels as they read, beside pandas.

Usage: bench/label_readers_vs_pandas.py BUILD/bench/bench_commands [runs] [cases]

For each case (observations, distinct texts) a text file holds one text a
line ("x" and 9 digits, in a scrambled order); a do-file reads it with
`infile long s:lab using ..., automatic`, with a dictionary that has the
same field and automatic, and (for the smaller cases) types it through
`input s:lab, automatic`. bench_commands (the program as `orvex /e do` runs
it, every line timed) runs it `runs` times (default 1) and each command's
best time is kept. pandas does the same work with read_csv and
factorize(sort=False) (codes in the order the texts are met). cases, when
given, is a comma-separated list of distinct counts at 100,000
observations. Run it on a quiet core:
`taskset -c 3 bench/label_readers_vs_pandas.py build/bench/bench_commands 3`.
Needs Debian's python3-pandas; no test uses this script.
"""
import io
import os
import sys
import tempfile
import time

import pandas as pd

from bench_lines import scrambled_texts, timed_lines

OBS = 100000
DISTINCT = [1000, 10000, 65000]
# input reads its lines as commands: it is timed only up to this size.
INPUT_MAX_DISTINCT = 65000


def write_case(n, k, scratch, with_input):
    lines = scrambled_texts(n, k)
    with open(os.path.join(scratch, "texts.raw"), "w") as fh:
        fh.write("\n".join(lines) + "\n")
    with open(os.path.join(scratch, "texts.dct"), "w") as fh:
        fh.write('dictionary using texts.raw {\n    long s:lab %10s\n}\n')
    path = os.path.join(scratch, "readers.do")
    with open(path, "w") as fh:
        fh.write("set memory 400m\n")
        fh.write("infile long s:lab using texts.raw, automatic\n")
        fh.write("drop _all\nlabel drop _all\n")
        fh.write("infile using texts.dct, automatic\n")
        if with_input:
            fh.write("drop _all\nlabel drop _all\n")
            fh.write("input long s:lab, automatic\n")
            fh.write("\n".join(lines) + "\nend\n")
    return path


def ours(runner, path, runs, scratch):
    """Best seconds of each reader's command, by reader."""
    lines = timed_lines(runner, path, runs, scratch)
    if lines is None:
        return None
    best = {}
    for line, secs in lines:
        for key, head in (("free", "infile long"), ("dict", "infile using"), ("input", "input long")):
            if line.startswith(head):
                best[key] = min(best.get(key, float("inf")), secs)
    return best


def pandas_time(n, k, runs):
    text = "\n".join(scrambled_texts(n, k)) + "\n"
    best = float("inf")
    for _ in range(runs):
        t0 = time.perf_counter()
        s = pd.read_csv(io.StringIO(text), header=None, names=["s"], dtype=object)["s"]
        pd.factorize(s, sort=False)
        best = min(best, time.perf_counter() - t0)
    return best


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    runner = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    cases = [int(c) for c in sys.argv[3].split(",")] if len(sys.argv) > 3 else DISTINCT
    print("%9s %9s %10s %10s %10s %10s %7s" % ("obs", "distinct", "infile s", "dict s", "input s",
                                                "pandas s", "ratio"))
    for k in cases:
        with tempfile.TemporaryDirectory(prefix="orvex-bench-") as scratch:
            path = write_case(OBS, k, scratch, k <= INPUT_MAX_DISTINCT)
            best = ours(runner, path, runs, scratch)
            if best is None:
                return 1
        pd_s = pandas_time(OBS, k, runs)
        free = best.get("free", float("nan"))
        print("%9d %9d %10.3f %10.3f %10.3f %10.4f %7.1f" % (OBS, k, free, best.get("dict", float("nan")),
                                                            best.get("input", float("nan")), pd_s, free / pd_s))
    return 0


if __name__ == "__main__":
    sys.exit(main())
