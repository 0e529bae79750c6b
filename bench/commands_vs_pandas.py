#!/usr/bin/python3
"""Runs bench/commands.do through the program, does the same work in pandas, and prints both per line.

Usage: bench/commands_vs_pandas.py BUILD/bench/bench_commands [runs] [do-file]

The do-file runs through bench_commands (the program as `orvex /e do` runs
it, every line timed) in a scratch directory, `runs` times (default 1), and
each line's best time is kept. Then this script walks the same lines and
does each one's work in pandas and numpy in one process, timed the same way
and as many times, keeping each line's best (statsmodels for logit and
probit when it is installed). It prints, for
each line, our seconds, pandas' seconds and their ratio, under the do-file's
comments that name the sections. Run it on a quiet core:
`taskset -c 3 bench/commands_vs_pandas.py build/bench/bench_commands 3`.
Needs Debian's python3-pandas; no test uses this script.
"""
import os
import sys
import tempfile
import time

import numpy as np
import pandas as pd

from bench_lines import timed_lines

try:
    import statsmodels.api as sm
except ImportError:
    sm = None


class Frame:
    """The pandas side's dataset, as the do-file's lines change it."""

    def __init__(self):
        self.df = pd.DataFrame()
        self.rng = np.random.default_rng(12345)
        self.n = 0

    def uniform(self):
        return self.rng.random(self.n)


def gen_number(name, dtype, make):
    def run(f):
        f.df[name] = make(f).astype(dtype)
    return run


def binary_outcome(f):
    d = f.df
    u = d["u"].to_numpy()
    xb = 0.5 + 0.3 * d["x1"] - 0.2 * d["x2"] + 0.1 * d["x3"] + 0.4 * d["x4"] - 0.1 * d["x5"] + 0.2 * d["x6"]
    d["y"] = (xb + np.log(u / (1 - u)) > 0).astype(np.int8)


def regressors(f):
    return sm.add_constant(f.df[["x%d" % k for k in range(1, 11)]].to_numpy())


def fit(model):
    def run(f):
        if sm is None:
            return None
        return model(f.df["y"].to_numpy(), regressors(f)).fit(disp=0)
    return run


def summarize(column):
    def run(f):
        s = f.df[column]
        return (s.count(), s.mean(), s.std(), s.min(), s.max())
    return run


def sort(column):
    def run(f):
        f.df = f.df.sort_values(column)
    return run


def set_obs(f, n):
    f.n = n
    f.df = pd.DataFrame(index=pd.RangeIndex(n))


def clear(f):
    f.df = pd.DataFrame()
    f.n = 0


def use(f):
    f.df = pd.read_pickle("bench_commands.pkl")
    f.n = len(f.df)


def insheet(f):
    f.df = pd.read_csv("bench_commands.csv")
    f.n = len(f.df)


def replace_s(f):
    f.df.loc[f.uniform() < 0.5, "s"] = "omega"


# The work of each line of the do-file; a line not here is shown without a
# pandas figure. The commands compared are those of bench/commands.do.
WORK = {
    "set memory 1600m": lambda f: None,
    "generate double x = uniform()": gen_number("x", np.float64, lambda f: f.uniform()),
    "generate double z = uniform()": gen_number("z", np.float64, lambda f: f.uniform()),
    "generate long i1 = int(uniform()*1000)": gen_number("i1", np.int32, lambda f: f.uniform() * 1000),
    "generate long i2 = int(uniform()*100000)": gen_number("i2", np.int32, lambda f: f.uniform() * 100000),
    "generate float f1 = uniform()*100": gen_number("f1", np.float32, lambda f: f.uniform() * 100),
    "generate float f2 = uniform()*100": gen_number("f2", np.float32, lambda f: f.uniform() * 100),
    "generate double d1 = uniform()*1000 - 500": gen_number("d1", np.float64, lambda f: f.uniform() * 1000 - 500),
    "generate double d2 = uniform()*1000 - 500": gen_number("d2", np.float64, lambda f: f.uniform() * 1000 - 500),
    "generate byte b = int(uniform()*100)": gen_number("b", np.int8, lambda f: f.uniform() * 100),
    'generate str8 s = "alpha"': lambda f: f.df.__setitem__("s", "alpha"),
    'replace s = "omega" if uniform() < 0.5': replace_s,
    "count if x > 0.5 & z < 0.5": lambda f: int(((f.df["x"] > 0.5) & (f.df["z"] < 0.5)).sum()),
    "generate double y = x*2 + 1": lambda f: f.df.__setitem__("y", f.df["x"] * 2 + 1),
    "replace y = x*2 + 1": lambda f: f.df.__setitem__("y", f.df["x"] * 2 + 1),
    "generate double w = ln(x) + sqrt(z)": lambda f: f.df.__setitem__("w", np.log(f.df["x"]) + np.sqrt(f.df["z"])),
    "summarize x": summarize("x"),
    "drop y w": lambda f: f.df.drop(columns=["y", "w"], inplace=True),
    "sort x": sort("x"),
    "sort d1": sort("d1"),
    "sort z": sort("z"),
    "save bench_commands, replace": lambda f: f.df.to_pickle("bench_commands.pkl"),
    "outsheet using bench_commands.csv, comma replace": lambda f: f.df.to_csv("bench_commands.csv", index=False),
    "drop _all": clear,
    "use bench_commands": use,
    "insheet using bench_commands.csv, double": insheet,
    "set obs 10000000": lambda f: set_obs(f, 10000000),
    "set obs 1000000": lambda f: set_obs(f, 1000000),
    "generate double u = uniform()": gen_number("u", np.float64, lambda f: f.uniform()),
    "logit y x1-x10": fit(lambda y, x: sm.Logit(y, x)),
    "probit y x1-x10": fit(lambda y, x: sm.Probit(y, x)),
    "correlate x1-x10": lambda f: np.corrcoef(f.df[["x%d" % k for k in range(1, 11)]].to_numpy(), rowvar=False),
}
for k in range(1, 11):
    WORK["generate double x%d = invnorm(uniform())" % k] = gen_number(
        "x%d" % k, np.float64, lambda f: f.rng.standard_normal(f.n))
WORK["generate byte y = 0.5 + 0.3*x1 - 0.2*x2 + 0.1*x3 + 0.4*x4 - 0.1*x5 + 0.2*x6 + ln(u/(1-u)) > 0"] = binary_outcome


def theirs(dofile, scratch):
    """Seconds of each line's work in pandas, or None where there is none."""
    f = Frame()
    here = os.getcwd()
    os.chdir(scratch)
    fig = []
    try:
        for line in lines_of(dofile):
            if line.startswith("*"):
                continue
            work = WORK.get(line)
            if work is None:
                fig.append(None)
                continue
            t0 = time.perf_counter()
            work(f)
            fig.append(time.perf_counter() - t0)
    finally:
        os.chdir(here)
    return fig


def lines_of(dofile):
    with open(dofile) as fh:
        return [l.strip() for l in fh if l.strip()]


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    runner = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    dofile = os.path.abspath(sys.argv[3] if len(sys.argv) > 3 else os.path.join(os.path.dirname(__file__), "commands.do"))
    with tempfile.TemporaryDirectory(prefix="orvex-bench-") as scratch:
        mine = timed_lines(runner, dofile, runs, scratch)
        if mine is None:
            return 1
        # The same work in pandas as many times, the best of each line kept.
        pandas = theirs(dofile, scratch)
        for r in range(1, runs):
            again = theirs(dofile, scratch)
            pandas = [p if q is None else min(p, q) for p, q in zip(pandas, again)]
    print("load average: %.2f %.2f %.2f; pandas %s, statsmodels %s" % (
        os.getloadavg() + (pd.__version__, sm.__version__ if sm else "not installed")))
    print("%-58s %10s %10s %7s" % ("line", "ours s", "pandas s", "ratio"))
    k = 0
    for line in lines_of(dofile):
        if line.startswith("*"):
            if k > 0:
                print("%s" % line)
            continue
        if k >= len(mine):
            break
        text, s = mine[k]
        p = pandas[k]
        shown = text if len(text) <= 58 else text[:55] + "..."
        if p is None or p <= 0:
            print("%-58s %10.4f %10s %7s" % (shown, s, "-", "-"))
        else:
            print("%-58s %10.4f %10.4f %7.2f" % (shown, s, p, s / p))
        k += 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
