#!/usr/bin/python3
"""Times encode and decode of many distinct texts, beside pandas' factorize.

Usage: bench/encode_vs_pandas.py BUILD/bench/bench_commands [runs]

For each case (observations, distinct texts) a do-file reads a str10
variable holding that many distinct texts in a scrambled order, then runs
`encode s, gen(e)`, `decode e, gen(d)` and a `label define` of all the
codes at once; bench_commands (the program as `orvex /e do` runs it, every
line timed) runs it `runs` times (default 1) and each line's best time is
kept. pandas' factorize(sort=True) does encode's work on the same texts
(codes in the sorted order of the distinct texts) and Categorical lookups
decode's. Run it on a quiet core:
`taskset -c 3 bench/encode_vs_pandas.py build/bench/bench_commands 3`.
Needs Debian's python3-pandas; no test uses this script.
"""
import os
import sys
import tempfile
import time

import pandas as pd

from bench_lines import scrambled_texts, timed_lines

CASES = [(100000, 1000), (100000, 10000), (100000, 40000), (100000, 65000), (1000000, 40000)]
def dofile(n, k, path, define_lines):
    with open(os.path.join(os.path.dirname(path), "texts.raw"), "w") as fh:
        fh.write("\n".join(scrambled_texts(n, k)) + "\n")
    with open(path, "w") as fh:
        fh.write("set memory 400m\n")
        fh.write("infile str10 s using texts.raw\n")
        fh.write("encode s, gen(e)\n")
        fh.write("decode e, gen(d)\n")
        fh.write("label list e\n")
        for line in define_lines:
            fh.write(line + "\n")


def define_lines(k):
    """label define of k values in one command, split to fit the line limit
    of 18,648 bytes: the first line defines, the rest add."""
    lines, cur, first = [], [], True
    for v in range(1, k + 1):
        cur.append('%d t%d' % (v, v))
        if len(cur) == 1000 or v == k:
            lines.append("label define big " + " ".join(cur)
                         + ("" if first else ", add"))
            first, cur = False, []
    return lines


def pandas_times(n, k, runs):
    texts = pd.Series(scrambled_texts(n, k), dtype=object)
    enc = dec = float("inf")
    for _ in range(runs):
        t0 = time.perf_counter()
        codes, uniques = pd.factorize(texts, sort=True)
        enc = min(enc, time.perf_counter() - t0)
        t0 = time.perf_counter()
        pd.Categorical.from_codes(codes, uniques).astype(object)
        dec = min(dec, time.perf_counter() - t0)
    return enc, dec


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    runner = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    print("%9s %9s %10s %10s %7s %10s %12s" % ("obs", "distinct", "encode s", "pandas s", "ratio",
                                                 "decode s", "define s"))
    for n, k in CASES:
        with tempfile.TemporaryDirectory(prefix="orvex-bench-") as scratch:
            path = os.path.join(scratch, "encode.do")
            dofile(n, k, path, define_lines(k))
            rows = timed_lines(runner, path, runs, scratch)
            if rows is None:
                return 1
        times = {line.split()[0] + " " + line.split()[1]: s for line, s in rows if line.strip()}
        encode = times.get("encode s,", float("nan"))
        decode = times.get("decode e,", float("nan"))
        define = sum(s for line, s in rows if line.startswith("label define"))
        enc, _ = pandas_times(n, k, runs)
        print("%9d %9d %10.3f %10.4f %7.1f %10.3f %12.3f" % (n, k, encode, enc, encode / enc, decode, define))
    return 0


if __name__ == "__main__":
    sys.exit(main())
