#!/usr/bin/python3
"""Exact values for regress_weighted_near.do: weighted least squares on the
doubles of weighted_near.csv as stored, in rational arithmetic
(fractions.Fraction). For each fit the Wald F of all slopes (the model F
with a constant; without one, of every coefficient) and of x1 and x3.
V = A^-1 M A^-1, A = X'WX. Analytic and probability weights: the score of
an observation is w e, M sums (w e)^2 x x' times n/(n-k) (robust), or
(w e)^2 / (1-h) x x' (HC2), (w e)^2 / (1-h)^2 x x' (HC3), h the program's
leverage x' (X'W'X)^-1 x with W' the weights rescaled to sum to n; with
cluster(g) M sums u u' over clusters, u the sum of w e x, times
(G/(G-1))((n-1)/(n-k)). Frequency weights f count each observation f
times: f e^2 x x' times N/(N-k), N the sum of f, h = x'(X'WX)^-1 x.
Without weights ("none") every w is 1.
Sets 1 and 2 fit y on x1 x2 x3 (set 1 with a constant); set 3 fits y on
x1 x2 x3 d1 d2 d3 without one, "all" then testing every coefficient.
Prints one line a fit: set, weight, vce, F of all, F of x1 and x3.
Set 4 fits as set 3 (set 5 likewise, below); for it the lines carry the six standard errors
(square roots of V's diagonal, mpmath at 40 digits) after the F's."""
import csv
from fractions import Fraction as F
from mpmath import mp, mpf, sqrt
mp.dps = 40

def inv(A):
    n = len(A); M = [list(r) + [F(int(i == j)) for j in range(n)] for i, r in enumerate(A)]
    for c in range(n):
        p = next(r for r in range(c, n) if M[r][c] != 0)
        M[c], M[p] = M[p], M[c]
        pv = M[c][c]; M[c] = [v / pv for v in M[c]]
        for r in range(n):
            if r != c and M[r][c] != 0:
                f = M[r][c]; M[r] = [a - f * b for a, b in zip(M[r], M[c])]
    return [r[n:] for r in M]

def wald(b, V, idx):
    W = inv([[V[i][j] for j in idx] for i in idx])
    d = [b[i] for i in idx]
    q = len(idx)
    return sum(d[a] * W[a][c] * d[c] for a in range(q) for c in range(q)) / q

rows = list(csv.DictReader(open("weighted_near.csv")))
# Set 4 again with the outcome y + 1e9 (rounded to a double as the
# do-file's generate rounds it): the dummies take up the shift. So too
# "4n", set 4 without x3 (nothing near the span), and "2o", set 2 with a
# column of ones (one) last, both at y + 1e9: for 4n "all" tests x1 x2 and
# the dummies and the pair is x1 x2; for 2o "all" tests x1 x2 x3.
for s, wk, vce, ys in (("1", "aw", "robust", 0), ("1", "pw", "cluster", 0), ("1", "fw", "hc2", 0),
                       ("1", "aw", "hc3", 0), ("1", "fw", "robust", 0), ("2", "aw", "robust", 0),
                       ("2", "pw", "hc2", 0), ("2", "fw", "cluster", 0), ("2", "aw", "hc3", 0),
                       ("3", "aw", "robust", 0), ("3", "pw", "cluster", 0), ("3", "fw", "hc3", 0),
                       ("3", "none", "robust", 0), ("4", "none", "robust", 0), ("4", "none", "cluster", 0),
                       ("4", "aw", "robust", 0), ("4", "pw", "cluster", 0), ("4", "fw", "robust", 0),
                       ("4", "none", "hc3", 0), ("4", "none", "robust", 1e9), ("4", "fw", "cluster", 1e9),
                       ("4", "pw", "cluster", 1e9), ("4", "fw", "hc3", 1e9), ("4", "aw", "hc2", 1e9),
                       ("4n", "none", "robust", 1e9), ("4n", "fw", "cluster", 1e9), ("2o", "none", "robust", 1e9),
                       ("2o", "aw", "hc3", 1e9)):
    R = [r for r in rows if r["set"] == s[0]]
    names = ("x1", "x2", "d1", "d2", "d3") if s == "4n" else ("x1", "x2", "x3") + (("d1", "d2", "d3") if s in "34" else ())
    X = [[F(float(r[v])) for v in names] + ([F(1)] if s in ("1", "2o") else []) for r in R]
    y = [F(float(r["y"]) + ys) for r in R]
    w = [F(1) if wk == "none" else F(float(r["wf" if wk == "fw" else "wa"])) for r in R]
    g = [r["g"] for r in R]
    n, k = len(X), len(X[0])
    Ai = inv([[sum(wi * x[i] * x[j] for wi, x in zip(w, X)) for j in range(k)] for i in range(k)])
    xy = [sum(wi * x[i] * v for wi, x, v in zip(w, X, y)) for i in range(k)]
    b = [sum(Ai[i][j] * xy[j] for j in range(k)) for i in range(k)]
    e = [v - sum(p * q for p, q in zip(b, x)) for x, v in zip(X, y)]
    AX = [[sum(Ai[i][j] * x[j] for j in range(k)) for i in range(k)] for x in X]
    fw = wk == "fw"
    N = sum(w) if fw else F(n)
    h = [sum(a * v for a, v in zip(ax, x)) * (1 if fw else sum(w) / n) for ax, x in zip(AX, X)]
    c = [wi * ei * ei if fw else (wi * ei) ** 2 for wi, ei in zip(w, e)]
    if vce == "cluster":
        u = {}
        for gi, wi, ei, ax in zip(g, w, e, AX):
            t = u.setdefault(gi, [F(0)] * k)
            for i in range(k): t[i] += wi * ei * ax[i]
        G = len(u)
        fac = F(G, G - 1) * (N - 1) / (N - k)
        V = [[fac * sum(t[i] * t[j] for t in u.values()) for j in range(k)] for i in range(k)]
    else:
        if vce == "robust": c = [ci * N / (N - k) for ci in c]
        if vce == "hc2": c = [ci / (1 - hh) for ci, hh in zip(c, h)]
        if vce == "hc3": c = [ci / (1 - hh) ** 2 for ci, hh in zip(c, h)]
        V = [[sum(ci * ax[i] * ax[j] for ci, ax in zip(c, AX)) for j in range(k)] for i in range(k)]
    se = " ".join(mp.nstr(sqrt(mpf(V[i][i].numerator) / V[i][i].denominator), 17) for i in range(k)) if s[0] == "4" else ""
    pair = [0, 1] if s == "4n" else [0, 2]
    print(s + ("y9" if ys else ""), wk, vce, "%.17g %.17g" % (float(wald(b, V, list(range(len(names))))), float(wald(b, V, pair))), se)

# Set 5 (5000 observations) in mpmath at 60 digits, where rational
# arithmetic would take hours: the doubles as stored are exact there, and
# the sums' condition number (about 1e40 in the data's terms) leaves some
# 1e-20 of the result. Unweighted hc2 and frequency-weighted hc3: the F's
# and the six standard errors.
from mpmath import matrix, lu_solve
mp.dps = 60
R = [r for r in rows if r["set"] == "5"]
names = ("x1", "x2", "x3", "d1", "d2", "d3")
X = [[mpf(float(r[v])) for v in names] for r in R]
y = [mpf(float(r["y"])) for r in R]
k = 6
for wk, vce in (("none", "hc2"), ("fw", "hc3")):
    w = [mpf(1) if wk == "none" else mpf(float(r["wf"])) for r in R]
    A = matrix(k, k)
    xy = matrix(k, 1)
    for wi, x, v in zip(w, X, y):
        for i in range(k):
            xy[i] += wi * x[i] * v
            for j in range(k): A[i, j] += wi * x[i] * x[j]
    Ai = A ** -1
    b = Ai * xy
    M = matrix(k, k)
    for wi, x, v in zip(w, X, y):
        e = v - sum(b[i] * x[i] for i in range(k))
        ax = [sum(Ai[i, j] * x[j] for j in range(k)) for i in range(k)]
        h = sum(ax[i] * x[i] for i in range(k))
        c = wi * e * e / ((1 - h) if vce == "hc2" else (1 - h) ** 2)
        for i in range(k):
            for j in range(k): M[i, j] += c * x[i] * x[j]
    V = Ai * M * Ai
    def wald_mp(idx):
        W = matrix([[V[i, j] for j in idx] for i in idx]) ** -1
        d = [b[i] for i in idx]
        return sum(d[a] * W[a, c] * d[c] for a in range(len(idx)) for c in range(len(idx))) / len(idx)
    print("5", wk, vce, mp.nstr(wald_mp(list(range(k))), 17), mp.nstr(wald_mp([0, 2]), 17),
          " ".join(mp.nstr(sqrt(V[i, i]), 17) for i in range(k)))
