#!/usr/bin/python3
"""Counts the instructions of each fit of bench/ml_fits.do in two programs.

Usage: bench/ml_fits_cg.py BEFORE AFTER [observations] [label...]

The figures of ml_fits_ab.py are processor seconds, which move with what
else the machine runs; instruction counts do not. Each fit runs once in a
program of its own under valgrind's callgrind (slow: the default data are
100,000 observations, not the 1,000,000 of the do-file), and a fit's count
is that of the run less that of a run that only loads the data. Prints,
for each fit, the millions of instructions of each program and AFTER's over
BEFORE's. Labels given limit the fits to those. The runs go four at a time.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

import ml_fits_ab


def instructions(program, work, name, body):
    """Instructions callgrind counts in one run of the do-file body."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    os.symlink(os.path.join(work, "ml_fits.dta"), os.path.join(folder, "ml_fits.dta"))
    with open(os.path.join(folder, "run.do"), "w") as f:
        f.write(body)
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + os.path.join(folder, "cg.out"),
                          os.path.abspath(program), "/q", "/e", "do", "run.do"],
                         cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    found = re.search(r"Collected : (\d+)", run.stderr)
    if run.returncode != 0 or not found:
        sys.exit(f"{program} failed ({run.returncode}) on:\n{body}")
    return int(found.group(1))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    progs = sys.argv[1:3]
    obs = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    only = set(sys.argv[4:])
    setup, fits = ml_fits_ab.parse()
    if only:
        fits = [f for f in fits if f[0] in only]
    setup = [f"set obs {obs}" if line.startswith("set obs ") else line for line in setup]
    work = tempfile.mkdtemp(prefix="ml_fits_cg.")
    try:
        matrices = [line for line in setup if line.startswith("matrix ")]
        with open(os.path.join(work, "make.do"), "w") as f:
            f.write("\n".join(setup + ["save ml_fits, replace", ""]))
        subprocess.run([os.path.abspath(progs[0]), "/q", "/e", "do", "make.do"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        load = "\n".join([setup[0], "use ml_fits"] + matrices + [""])
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            runs = {}
            for i, prog in enumerate(progs):
                runs[(i, None)] = pool.submit(instructions, prog, work, f"{i}-load", load)
                for n, (label, line) in enumerate(fits):
                    runs[(i, label)] = pool.submit(instructions, prog, work, f"{i}-{n}", load + line + "\n")
            count = {key: run.result() for key, run in runs.items()}
        print(f"{'fit':16} {'before (M)':>12} {'after (M)':>12} {'ratio':>6}")
        for label, _ in fits:
            before, after = ((count[(i, label)] - count[(i, None)]) / 1e6 for i in range(2))
            print(f"{label:16} {before:12.1f} {after:12.1f} {after / before:6.3f}")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
