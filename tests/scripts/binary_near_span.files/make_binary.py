#!/usr/bin/python3
"""Reference values for binary_near_span.do: logit and probit at the maximum
found by Newton's method at 60 digits from the stored doubles of
binary_near.csv (float() reads the 17-digit text exactly), the observed
information V = H^-1, the sandwich V S'S V n/(n-1) (by clusters: the
clusters' score sums, G/(G-1)) and the Wald statistic b' V^-1 b of the
slopes (on the sandwich for the robust model tests). Prints one line per value: design, what, value."""
import csv
from mpmath import mp, mpf, exp, log, ncdf, npdf, matrix, lu_solve, inverse, sqrt
mp.dps = 60

def load(d):
    return [r for r in csv.DictReader(open("binary_near.csv")) if int(float(r["design"])) == d]

def terms(eta, y, link):
    # score s = d ll / d eta and minus its derivative h
    if link == "logit":
        p = 1 / (1 + exp(-eta))
        return (y * eta - log(1 + exp(eta))), y - p, p * (1 - p)
    if y:
        P = ncdf(eta); s = npdf(eta) / P; return log(P), s, s * (s + eta)
    Q = ncdf(-eta); s = -npdf(eta) / Q; return log(Q), s, s * (s + eta)

def fit(X, y, w, link):
    n, k = len(X), len(X[0]); b = [mpf(0)] * k
    for it in range(100):
        g = [mpf(0)] * k; H = matrix(k, k)
        for i in range(n):
            eta = sum(X[i][j] * b[j] for j in range(k))
            _, s, h = terms(eta, y[i], link)
            for j in range(k):
                g[j] += w[i] * s * X[i][j]
                for l in range(k): H[j, l] += w[i] * h * X[i][j] * X[i][l]
        step = lu_solve(H, matrix(g)); b = [b[j] + step[j] for j in range(k)]
        if it > 2 and max(abs(step[j]) / (1 + abs(b[j])) for j in range(k)) < mpf(10) ** -45: break
    return b, inverse(H)

def design(d, names, cons, link, weighted=False, cluster=None):
    rows = load(d)
    X = [[mpf(float(r[c])) for c in names] + ([mpf(1)] if cons else []) for r in rows]
    y = [1 if float(r["yb"]) else 0 for r in rows]
    w = [mpf(float(r["w"])) if weighted else mpf(1) for r in rows]
    b, V = fit(X, y, w, link)
    return rows, X, y, b, V

def sandwich(X, y, b, V, link, groups):
    k = len(b); sums = {}
    for i in range(len(X)):
        eta = sum(X[i][j] * b[j] for j in range(k))
        _, s, _ = terms(eta, y[i], link)
        g = groups[i]; sums.setdefault(g, [mpf(0)] * k)
        for j in range(k): sums[g][j] += s * X[i][j]
    M = matrix(k, k)
    for v in sums.values():
        for a in range(k):
            for c in range(k): M[a, c] += v[a] * v[c]
    G = len(sums)
    return V * M * V * (mpf(G) / (G - 1))

def wald(b, V, m):
    bs = matrix([b[j] for j in range(m)]); Vs = matrix(m, m)
    for a in range(m):
        for c in range(m): Vs[a, c] = V[a, c]
    return (bs.T * inverse(Vs) * bs)[0]

def show(d, what, v): print(d, what, mp.nstr(v, 20))

# 95: x2 = 1.5e-3 x1 shifted by 1e10, so 1e-3 from the span; with a constant
names = ["x1", "x2", "x3"]
for link in ("logit", "probit"):
    rows, X, y, b, V = design(95, names, True, link)
    Vr = sandwich(X, y, b, V, link, list(range(len(X))))
    for j, c in enumerate(names + ["_cons"]): show(95, f"{link} robust se_{c}", sqrt(Vr[j, j]))
    show(95, f"{link} robust model chi2", wald(b, Vr, 3))
    Vc = sandwich(X, y, b, V, link, [r["g4"] for r in rows])
    for j, c in enumerate(names + ["_cons"]): show(95, f"{link} cluster(g4) se_{c}", sqrt(Vc[j, j]))
# 235: no constant, x3 1e-6 from the span of x1 and x2 (scaled 1e6 and 1e-5)
for link, wt in (("logit", False), ("probit", True)):
    rows, X, y, b, V = design(235, names, False, link, weighted=wt)
    tag = link + (" [fw=w]" if wt else "")
    for j, c in enumerate(names): show(235, f"{tag} se_{c}", sqrt(V[j, j]))
    show(235, f"{tag} test chi2", wald(b, V, 3))
rows, X, y, b, V = design(235, names, False, "logit")
show(235, "logit robust model chi2", wald(b, sandwich(X, y, b, V, "logit", list(range(len(X)))), 3))
# 27: with a constant, x5 1e-6 from the span, x2 at 1e6 (x1 is one value)
names = ["x2", "x3", "x4", "x5"]
for link in ("logit", "probit"):
    rows, X, y, b, V = design(27, names, True, link)
    show(27, f"{link} test chi2", wald(b, V, 4))
