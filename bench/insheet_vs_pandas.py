#!/usr/bin/python3
"""Times insheet on a comma file written by outsheet, beside pandas.read_csv.

Usage: bench/insheet_vs_pandas.py ORVEX [runs] [VARSxOBS,...] [ORVEX_BEFORE]

For each shape (default 250x20000 and 2000x20000) the program makes a
dataset as users' data are (integers, floats of two decimals, doubles at
full precision from the normal law, and one short text in twenty variables), writes it with `outsheet ..., comma`, then runs a
do-file that only reads it back with `insheet`. The processor time (user and
system) of the run, less that of the same program on an empty do-file, is
insheet's; pandas' read_csv of the same file is timed by its processor time
too. The best of `runs` (default 3) is kept. A second program (a build of
another commit) is timed on the same file when given. Processor time, not the
wall clock, so the figures hold on a loaded machine.
Needs Debian's python3-pandas; no test uses this script.
"""
import os
import resource
import subprocess
import sys
import tempfile
import time

import pandas as pd

SHAPES = [(250, 20000), (2000, 20000)]
MEMORY = "900m"


def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def run_cpu(orvex, dofile, scratch):
    """Processor seconds of `orvex /q /e do dofile`; None when it fails."""
    before = child_cpu()
    out = subprocess.run([orvex, "/q", "/e", "do", dofile], cwd=scratch, capture_output=True, text=True)
    spent = child_cpu() - before
    if out.returncode != 0:
        log = os.path.splitext(dofile)[0] + ".log"
        if os.path.exists(log):
            with open(log) as fh:
                sys.stdout.write(fh.read()[-1500:])
        print("orvex failed:", out.returncode)
        return None
    return spent


def write_do(scratch, name, lines):
    path = os.path.join(scratch, name)
    with open(path, "w") as fh:
        fh.write("\n".join(lines) + "\n")
    return path


def make_file(orvex, nvar, nobs, scratch):
    lines = ["set memory %s" % MEMORY, "set seed 2026", "set obs %d" % nobs]
    # Of every 20 variables: 6 ints, 5 longs, 6 floats of two decimals, 2
    # doubles at full precision and a text (80 bytes, so 2,000 variables fit
    # an observation).
    for j in range(1, nvar + 1):
        k = j % 20
        if k == 0:
            lines.append('generate str8 v%d = "t" + string(int(uniform()*1e6))' % j)
        elif k <= 6:
            lines.append("generate int v%d = int(uniform()*1000)" % j)
        elif k <= 11:
            lines.append("generate long v%d = int(uniform()*100000)" % j)
        elif k <= 17:
            lines.append("generate float v%d = round(uniform()*1000, .01)" % j)
        else:
            lines.append("generate double v%d = invnorm(uniform())" % j)
            lines.append("format v%d %%18.0g" % j)
    lines.append("outsheet using data.csv, comma replace")
    if run_cpu(orvex, write_do(scratch, "make.do", lines), scratch) is None:
        return None
    return os.path.join(scratch, "data.csv")


def best_insheet(orvex, runs, scratch):
    empty = write_do(scratch, "empty.do", ["set memory %s" % MEMORY])
    read = write_do(scratch, "read.do", ["set memory %s" % MEMORY, "insheet using data.csv, clear"])
    best = float("inf")
    for _ in range(runs):
        base = run_cpu(orvex, empty, scratch)
        full = run_cpu(orvex, read, scratch)
        if base is None or full is None:
            return None
        best = min(best, full - base)
    return best


def best_pandas(path, runs):
    best = float("inf")
    for _ in range(runs):
        t0 = time.process_time()
        pd.read_csv(path)
        best = min(best, time.process_time() - t0)
    return best


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    orvex = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    shapes = SHAPES
    if len(sys.argv) > 3 and sys.argv[3]:
        shapes = [tuple(int(x) for x in s.split("x")) for s in sys.argv[3].split(",")]
    before = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
    print("insheet of a comma file written by outsheet, processor seconds (best of %d)" % runs)
    print("%6s %7s %9s %10s %10s %10s" % ("vars", "obs", "MB", "insheet", "before", "read_csv"))
    with tempfile.TemporaryDirectory() as scratch:
        for nvar, nobs in shapes:
            path = make_file(orvex, nvar, nobs, scratch)
            if path is None:
                return 1
            mb = os.path.getsize(path) / 1e6
            ours = best_insheet(orvex, runs, scratch)
            theirs = best_insheet(before, runs, scratch) if before else None
            pandas = best_pandas(path, runs)
            print("%6d %7d %9.1f %10.2f %10s %10.2f" % (nvar, nobs, mb, ours, "%.2f" % theirs if theirs else "-", pandas))
    return 0


if __name__ == "__main__":
    sys.exit(main())
