"""Shared parts of the benchmarks that time a do-file line by line.

bench_commands runs the program on a do-file as `orvex /e do` does and
writes one row a line (microseconds, return code, the line) to a file;
timed_lines keeps each line's best time over several runs. scrambled_texts
makes the texts the label benchmarks read.
"""
import os
import subprocess
import sys

import numpy as np

# The texts: "x" and 9 digits, observation i holding number mod(i * STEP, distinct),
# which takes every residue because STEP is prime to each count the benchmarks use.
STEP = 7919
BASE = 100000000


def scrambled_texts(n, k):
    """n texts of k distinct values, in a scrambled order."""
    i = np.arange(1, n + 1, dtype=np.int64)
    return ["x%d" % v for v in (i * STEP) % k + BASE]


def timed_lines(runner, dofile, runs, scratch):
    """Best seconds of each line over the runs, in the do-file's order, as
    (line, seconds) pairs; None when the program fails."""
    best = None
    for _ in range(runs):
        times = os.path.join(scratch, "times.tsv")
        out = subprocess.run([runner, times, dofile], cwd=scratch, capture_output=True, text=True)
        if out.returncode != 0:
            log = os.path.join(scratch, os.path.splitext(os.path.basename(dofile))[0] + ".log")
            if os.path.exists(log):
                with open(log) as fh:
                    sys.stdout.write(fh.read()[-2000:])
            print("bench_commands failed:", out.returncode)
            return None
        rows = []
        with open(times) as fh:
            for row in fh:
                us, rc, line = row.rstrip("\n").split("\t", 2)
                if rc != "0":
                    print("r(%s) from: %s" % (rc, line[:60]))
                rows.append((line, float(us) / 1e6))
        best = rows if best is None else [(l, min(s, t)) for (l, s), (_, t) in zip(best, rows)]
    return best
