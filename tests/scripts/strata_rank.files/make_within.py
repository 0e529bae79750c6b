# Designs of covariates near one another's span within strata or groups
# (the raw columns of within.csv; make_within.R adds R's references).
# /usr/bin/python3 make_within.py
import numpy as np

rng = np.random.default_rng(11)
rows = []


def cox_design(d, shift, r, form, weighted):
    n, G = 120, 4
    g = 1 + np.arange(n) % G
    z1, z2, z3 = rng.standard_normal((3, n))
    t = rng.integers(1, 40, n).astype(float)
    dead = (rng.random(n) < .8).astype(int)
    cg = shift * g
    if form == 0:    # kept covariates near each other: large coefficients
        x1, x2, x3 = z1 + cg, z1 + 1e-3 * z2 + cg, z2 + r * z3 + 3 * cg
    elif form == 1:  # covariates apart within the strata, near overall
        x1, x2, x3 = z1 + cg, z2 + 0.5 * cg, 0.7 * z1 - 1.3 * z2 + r * z3 + cg * g
    else:            # a covariate constant within each stratum
        x1, x2, x3 = z1 + cg, (g - 2.5) * 0.1 + cg, 2 * z1 + r * z3 - cg
    w = 1 + np.arange(n) % 3 if weighted else np.ones(n, int)
    for i in range(n):
        rows.append((d, 1, g[i], t[i], dead[i], w[i], x1[i], x2[i], x3[i]))


def clogit_design(d, shift, r, form):
    n, G = 200, 40
    g = np.arange(n) // 5
    y = np.zeros(n, int)
    for q in range(G):
        y[5 * q + rng.integers(0, 5)] = 1
        if q % 7 == 0:  # some groups with two positives
            y[5 * q + (y[5 * q:5 * q + 5].argmax() + 1 + rng.integers(0, 4)) % 5] = 1
    z1, z2, z3 = rng.standard_normal((3, n))
    cg = shift * (g % 4 + 1)
    if form == 0:
        x1, x2, x3 = z1 + cg, z1 + 1e-3 * z2 + cg, z2 + r * z3 + 3 * cg
    else:
        x1, x2, x3 = z1 + cg, z2 + 0.5 * cg, 0.7 * z1 - 1.3 * z2 + r * z3 + cg * (g % 3)
    for i in range(n):
        rows.append((d, 2, g[i], 0.0, y[i], 1, x1[i], x2[i], x3[i]))


cox_design(1, 0, 1e-6, 0, False)
cox_design(2, 1e6, 1e-5, 0, False)
cox_design(3, 1e8, 3e-6, 1, False)
cox_design(4, 1e10, 1e-5, 2, False)
cox_design(5, 0, 1e-9, 0, False)
cox_design(6, 1e6, 1e-5, 0, True)
clogit_design(7, 1e6, 1e-5, 0)
clogit_design(8, 0, 1e-9, 1)
clogit_design(9, 1e10, 1e-6, 1)
with open('within_raw.csv', 'w') as f:
    f.write('design,kind,g,t,d,w,x1,x2,x3\n')
    for row in rows:
        f.write(','.join(repr(float(v)) if isinstance(v, (float, np.floating)) else str(v) for v in row) + '\n')
