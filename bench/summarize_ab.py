#!/usr/bin/python3
"""Runs bench/summarize.do through two programs in turn and prints each line's times.

Usage: bench/summarize_ab.py BEFORE AFTER [rounds] [core]

BEFORE and AFTER are two orvex programs (each with its isorvex.60 beside
it). The do-file runs `rounds` times (default 5) through each, alternating
(BEFORE, AFTER, AFTER, BEFORE, ...), so that a change in the machine's load
falls on both alike, each run in a fresh scratch directory and, with core,
pinned to that core (taskset -c). The do-file's set rmsg prints the seconds
of each timed line; a timed line is the last line run under each comment
line "* label". Prints, for each label, the median of each program, the
spread (smallest to largest) and AFTER's median over BEFORE's.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DOFILE = os.path.join(HERE, "summarize.do")


def run(program, core):
    """One run of the do-file: {label: seconds} in the order of the file."""
    work = tempfile.mkdtemp(prefix="summarize_ab.")
    try:
        shutil.copy(DOFILE, work)
        cmd = [os.path.abspath(program), "/q", "/e", "do", "summarize.do"]
        if core is not None:
            cmd = ["taskset", "-c", str(core)] + cmd
        subprocess.run(cmd, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        with open(os.path.join(work, "summarize.log")) as f:
            log = f.read().split("\n")
    finally:
        shutil.rmtree(work)
    times, label = {}, None
    for line in log:
        if line.startswith("end of do-file"):
            break
        m = re.match(r"\. \* (.*)$", line)
        if m:
            label = m.group(1)
            continue
        m = re.match(r"r; t=(\d+\.\d+)", line)
        if m and label:
            times[label] = float(m.group(1))
    return times


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    progs = sys.argv[1:3]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    core = sys.argv[4] if len(sys.argv) > 4 else None
    got = [[], []]
    for r in range(rounds):
        order = (0, 1) if r % 2 == 0 else (1, 0)
        for i in order:
            got[i].append(run(progs[i], core))
            print(f"round {r + 1} {'before' if i == 0 else 'after'} done", file=sys.stderr)
    labels = [k for k in got[0][0] if k.startswith("summarize ") and not k.startswith("summarize on")]
    print(f"{'line':42} {'before (s)':>22} {'after (s)':>22} {'ratio':>6}")
    for k in labels:
        cols = []
        for i in (0, 1):
            v = [t[k] for t in got[i] if k in t]
            cols.append((statistics.median(v), min(v), max(v)))
        (mb, lb, hb), (ma, la, ha) = cols
        print(f"{k[:42]:42} {mb:7.2f} [{lb:5.2f}-{hb:5.2f}] {ma:7.2f} [{la:5.2f}-{ha:5.2f}] {ma / mb:6.3f}")


if __name__ == "__main__":
    main()
