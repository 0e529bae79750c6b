#!/usr/bin/python3
"""Exact values for regress_test_near.do: least squares on the doubles of
near_test.csv as stored, in rational arithmetic (fractions.Fraction), the
square root alone taken in floating point.
Set 1: x2 is x1 plus 1e-5 of its spread, x3 1e-3 from their span; the Wald F
of `test` after regress y x1 x2 x3 (V = s^2 (X'X)^-1, s^2 = rss/(n-k)).
Set 3: x2 is x1 plus 1e-6 of its spread (1/(1-R^2) near 1e12), `test`
after regress y x1 x2 x3 as for set 1.
Set 3 again, robust: the Wald F of the same tests on the HC1 (n/(n-k) e^2),
HC3 and cluster (g4 = 1 + mod(_n - 1, 4); (G/(G-1))((n-1)/(n-k))) sandwich.
Set 4: x1 a dummy plus 1e10, x2 = 1000 x1 (dropped), x5 1e-5 from the span
of x1, x3 and x4: the Wald F after a robust (HC1) fit, of all kept slopes
and of x4 and x5.
Set 2: x4 is 1e10 plus 1e-3 times a normal, x2 one value (dropped); the HC2
(e^2/(1-h)) and HC3 (e^2/(1-h)^2) standard errors, h = x'(X'X)^-1 x."""
import csv
from fractions import Fraction as F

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

def fit(s, cols):
    rows = [r for r in csv.DictReader(open("near_test.csv")) if r["set"] == s]
    X = [[F(float(r[v])) for v in cols] + [F(1)] for r in rows]
    y = [F(float(r["y"])) for r in rows]
    n, k = len(X), len(X[0])
    Ai = inv([[sum(x[i] * x[j] for x in X) for j in range(k)] for i in range(k)])
    xy = [sum(x[i] * v for x, v in zip(X, y)) for i in range(k)]
    b = [sum(Ai[i][j] * xy[j] for j in range(k)) for i in range(k)]
    e = [v - sum(p * q for p, q in zip(b, x)) for x, v in zip(X, y)]
    return X, e, b, Ai, n, k

def wald(b, V, R):
    q, k = len(R), len(b)
    d = [sum(r[j] * b[j] for j in range(k)) for r in R]
    Wi = inv([[sum(R[a][i] * V[i][j] * R[c][j] for i in range(k) for j in range(k)) for c in range(q)] for a in range(q)])
    return sum(d[a] * Wi[a][c] * d[c] for a in range(q) for c in range(q)) / q

for s in ("1", "3"):
    X, e, b, Ai, n, k = fit(s, ["x1", "x2", "x3"])
    s2 = sum(v * v for v in e) / (n - k)
    V = [[s2 * a for a in r] for r in Ai]
    unit = lambda j: [F(int(i == j)) for i in range(k)]
    print("set", s)
    print("test x1 x2 x3 F %.17g" % float(wald(b, V, [unit(0), unit(1), unit(2)])))
    print("test x1 x2    F %.17g" % float(wald(b, V, [unit(0), unit(1)])))
    print("test x1 = x2  F %.17g" % float(wald(b, V, [[F(1), F(-1), F(0), F(0)]])))
    print("test x3       F %.17g" % float(wald(b, V, [unit(2)])))

X, e, b, Ai, n, k = fit("3", ["x1", "x2", "x3"])
AX = [[sum(Ai[i][j] * x[j] for j in range(k)) for i in range(k)] for x in X]
h = [sum(a * v for a, v in zip(ax, x)) for ax, x in zip(AX, X)]
def sandwich(w, f):
    return [[f * sum(wi * ax[i] * ax[j] for wi, ax in zip(w, AX)) for j in range(k)] for i in range(k)]
ee = [v * v for v in e]
groups = {}
for t, (ax, v) in enumerate(zip(AX, e)):
    u = groups.setdefault(1 + t % 4, [F(0)] * k)
    for i in range(k): u[i] += v * ax[i]
G = len(groups)
cl = [[F(G, G - 1) * F(n - 1, n - k) * sum(u[i] * u[j] for u in groups.values()) for j in range(k)] for i in range(k)]
unit = lambda j: [F(int(i == j)) for i in range(k)]
for name, V in (("robust", sandwich(ee, F(n, n - k))), ("hc3", sandwich([a / (1 - hh) ** 2 for a, hh in zip(ee, h)], F(1))),
                ("cluster", cl)):
    print(name, "all %.17g" % float(wald(b, V, [unit(0), unit(1), unit(2)])),
          "x1 x2 %.17g" % float(wald(b, V, [unit(0), unit(1)])), "x3 %.17g" % float(wald(b, V, [unit(2)])))

X, e, b, Ai, n, k = fit("4", ["x1", "x3", "x4", "x5", "x6"])
AX = [[sum(Ai[i][j] * x[j] for j in range(k)) for i in range(k)] for x in X]
V = [[F(n, n - k) * sum(v * v * ax[i] * ax[j] for v, ax in zip(e, AX)) for j in range(k)] for i in range(k)]
unit = lambda j: [F(int(i == j)) for i in range(k)]
print("set 4 robust all %.17g" % float(wald(b, V, [unit(i) for i in range(5)])),
      "x4 x5 %.17g" % float(wald(b, V, [unit(2), unit(3)])))

X, e, b, Ai, n, k = fit("2", ["x1", "x3", "x4"])
AX = [[sum(Ai[i][j] * x[j] for j in range(k)) for i in range(k)] for x in X]
h = [sum(a * v for a, v in zip(ax, x)) for ax, x in zip(AX, X)]
for name, p in (("hc2", 1), ("hc3", 2)):
    w = [v * v / (1 - hh) ** p for v, hh in zip(e, h)]
    se = [float(sum(wi * ax[i] ** 2 for wi, ax in zip(w, AX))) ** 0.5 for i in range(k)]
    print(name, " ".join("%.17g" % v for v in se))
