#!/usr/bin/python3
"""Does bench_layout_scale's work in pandas, for comparison: on W float32
columns of whole numbers over N rows, in CPU seconds (the best of three):
df[cols] in reversed order (order), df.drop of every other column (drop),
df[every other column] (keep), astype to int8 of every column (compress),
concat of an int8 frame of the same names with the float32 frame (append,
every column widened), and a one-to-one join of the two on the row number
(merge, with an indicator).

Usage: bench/layout_vs_pandas.py [WxN ...] (default the sizes of
bench_layout_scale). Needs Debian's python3-pandas; no test uses it.
"""
import sys
import time

import numpy as np
import pandas as pd

SIZES = ["250x20000", "1000x20000", "2000x20000", "250x100000", "1000x100000", "2000x100000"]


def cpu(f):
    best = float("inf")
    for _ in range(3):
        t0 = time.process_time()
        f()
        best = min(best, time.process_time() - t0)
    return best


def main():
    sizes = sys.argv[1:] or SIZES
    print(f"pandas {pd.__version__}, CPU seconds")
    print(f"{'vars':>5} {'obs':>7} {'order':>8} {'drop':>8} {'keep':>8} {'compress':>8} {'append':>8} {'merge':>8}")
    for size in sizes:
        w, n = (int(x) for x in size.split("x"))
        names = [f"v{k}" for k in range(1, w + 1)]
        rows = np.arange(1, n + 1)[:, None]
        ks = np.arange(1, w + 1)[None, :]
        values = (rows + ks) % 100
        f = pd.DataFrame(values.astype(np.float32), columns=names)
        b = pd.DataFrame(values.astype(np.int8), columns=names)
        odd = names[0::2]
        times = [
            cpu(lambda: f[names[::-1]]),
            cpu(lambda: f.drop(columns=odd)),
            cpu(lambda: f[odd]),
            cpu(lambda: f.astype(np.int8)),
            cpu(lambda: pd.concat([b, f], ignore_index=True)),
            cpu(lambda: b.merge(f, left_index=True, right_index=True, how="outer", indicator=True,
                                suffixes=("", "_u"))),
        ]
        print(f"{w:>5} {n:>7} " + " ".join(f"{t:8.3f}" for t in times), flush=True)


if __name__ == "__main__":
    main()
