# Designs of a regressor of real spread far from zero beside dummies that
# span the constant (the raw columns of onevalue.csv; make_onevalue.R adds
# R's references).  /usr/bin/python3 make_onevalue.py
import numpy as np

rng = np.random.default_rng(118)
rows = []
n = 40
for d, shift in enumerate([1e12, 1e14, 1e15], start=1):
    z = rng.standard_normal(n)
    x1 = shift + 8 * z
    x2 = rng.standard_normal(n)
    g = 1 + np.arange(n) % 4
    w = rng.integers(1, 4, n)
    y = 2 + 0.3 * z + x2 + 0.5 * g + rng.standard_normal(n)
    zi = x2 + rng.standard_normal(n)
    for i in range(n):
        rows.append((d, y[i], x1[i], x2[i], g[i], w[i], zi[i]))
with open("onevalue_raw.csv", "w") as f:
    f.write("design,y,x1,x2,g,w,zi\n")
    for r in rows:
        f.write("%d,%.17g,%.17g,%.17g,%d,%d,%.17g\n" % r)
