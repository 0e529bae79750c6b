#!/usr/bin/python3
"""Times pandas' merge on data shaped as bench_merge's: two frames of
1,000,000 rows sorted on one int64 key, one-to-one, with four and five other
columns (doubles, floats, ints and an 8-character text), joined as an outer
merge with an indicator column, as merge does. Prints the best of three in
ms; an argument sets another row count."""
import sys
import time

import numpy as np
import pandas as pd

n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
rng = np.random.default_rng(1)
key = np.arange(1, n + 1, dtype=np.int64)
master = pd.DataFrame({
    "id": key,
    "d1": rng.integers(0, 1000, n).astype(np.float64),
    "f1": rng.integers(0, 1000, n).astype(np.float32),
    "l1": rng.integers(0, 1000, n).astype(np.int32),
    "b1": rng.integers(0, 100, n).astype(np.int8),
})
using = pd.DataFrame({
    "id": key,
    "d2": rng.integers(0, 1000, n).astype(np.float64),
    "d3": rng.integers(0, 1000, n).astype(np.float64),
    "f2": rng.integers(0, 1000, n).astype(np.float32),
    "i2": rng.integers(0, 1000, n).astype(np.int16),
    "s2": pd.Series(key % 10000000).map("{:07d}".format),
})
best = float("inf")
for _ in range(3):
    t0 = time.perf_counter()
    merged = master.merge(using, on="id", how="outer", indicator=True)
    best = min(best, time.perf_counter() - t0)
assert len(merged) == n
print(f"pandas {pd.__version__} merge 1:1 on an int64 key, {n} + {n} rows, 11 columns: {best * 1000:8.1f} ms")
