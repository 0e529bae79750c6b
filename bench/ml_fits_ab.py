#!/usr/bin/python3
"""Times each fit of bench/ml_fits.do in two programs, in processor seconds.

Usage: bench/ml_fits_ab.py BEFORE AFTER [rounds] [reps] [label...]

BEFORE and AFTER are two orvex programs (each with its isorvex.60 beside
it). The lines of ml_fits.do before `set rmsg on` make the data, which
BEFORE saves once; each fit (the line after a comment line "* fit: label")
then runs in a fresh program of its own that loads the data and fits
`reps` times (default 1), `rounds` times (default 3) through each program,
alternating (BEFORE, AFTER, AFTER, BEFORE, ...). A fit's time is the
processor time (user and system) of its process less that of a run that
only loads the data, over reps, so that the figures hold on a machine
busy with other work, where the time on the clock does not. Prints, for
each fit, the median of each program, the spread (smallest to largest)
and AFTER's median and smallest over BEFORE's. Labels given limit the
fits to those.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DOFILE = os.path.join(HERE, "ml_fits.do")


def parse():
    """The lines that make the data, and the fits as (label, line) pairs."""
    with open(DOFILE) as f:
        lines = [l.rstrip("\n") for l in f]
    cut = lines.index("set rmsg on")
    setup = [l for l in lines[:cut] if not l.startswith("*")]
    fits = []
    for i, l in enumerate(lines[cut:], cut):
        if l.startswith("* fit: "):
            fits.append((l[len("* fit: "):], lines[i + 1]))
    return setup, fits


def cpu_seconds(program, work, body):
    """Processor seconds of one program run of the do-file body."""
    with open(os.path.join(work, "run.do"), "w") as f:
        f.write(body)
    proc = subprocess.Popen([os.path.abspath(program), "/q", "/e", "do", "run.do"], cwd=work,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{program} failed ({proc.returncode}) on:\n{body}")
    return usage.ru_utime + usage.ru_stime


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    progs = sys.argv[1:3]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    reps = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    only = set(sys.argv[5:])
    setup, fits = parse()
    if only:
        fits = [f for f in fits if f[0] in only]
    work = tempfile.mkdtemp(prefix="ml_fits_ab.")
    try:
        # Matrices (starting values) are not saved with the data: each run
        # defines them again.
        matrices = [l for l in setup if l.startswith("matrix ")]
        cpu_seconds(progs[0], work, "\n".join(setup + ["save ml_fits, replace", ""]))
        load = "\n".join([setup[0], "use ml_fits"] + matrices + [""])
        print(f"{'fit':16} {'before (s)':>23} {'after (s)':>23} {'ratio':>6} {'min':>6}")
        for label, line in fits:
            got = [[], []]
            for r in range(rounds):
                for i in ((0, 1) if r % 2 == 0 else (1, 0)):
                    base = cpu_seconds(progs[i], work, load)
                    fit = cpu_seconds(progs[i], work, load + (line + "\n") * reps)
                    got[i].append((fit - base) / reps)
            cols = [(statistics.median(v), min(v), max(v)) for v in got]
            (mb, lb, hb), (ma, la, ha) = cols
            print(f"{label:16} {mb:7.2f} [{lb:6.2f}-{hb:6.2f}] {ma:7.2f} [{la:6.2f}-{ha:6.2f}] {ma / mb:6.3f} "
                  f"{la / lb:6.3f}", flush=True)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
