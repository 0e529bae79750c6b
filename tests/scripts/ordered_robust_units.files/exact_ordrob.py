"""Reference values for ordered_robust_units.do, on the stored doubles of ordrob.csv at 80 digits:
Newton's method from the start of no regressors (step halving while the likelihood falls) to the
maximum, V = -H^-1, the sandwich V M V times n/(n-1) (M the sum of w s s' with frequency weights,
of w^2 s s' with sampling weights normalized to sum n, n the observations) or, with clusters,
V (sum over clusters of S S') V times G/(G-1); the Wald chi2 of the regressors; the index and its
standard error x'Vx at an observation. mlogit's base is its most frequent outcome (1 here)."""
import csv
import mpmath as mp
mp.mp.dps = 80
rows = list(csv.DictReader(open("ordrob.csv")))
X = [[mp.mpf(float(r[v])) for v in ("x1", "x2", "x3")] for r in rows]
FW = [mp.mpf(float(r["fw"])) for r in rows]
CL = [r["cl"] for r in rows]

def cdf(kind, z):
    if kind == "logit":
        F = 1 / (1 + mp.exp(-z)); f = F * (1 - F); return F, f, f * (1 - 2 * F)
    F = mp.ncdf(z); f = mp.npdf(z); return F, f, -z * f

def ordered(kind, ncut):
    def obs(th, x, k):
        p = len(th); b, c = th[:3], th[3:]
        eta = mp.fsum(bi * xi for bi, xi in zip(b, x))
        parts = []   # (F, f, f', derivative of the bound by th)
        if k < ncut:
            parts.append((1,) + cdf(kind, c[k] - eta) + ([-xi for xi in x] + [1 if j == k else 0 for j in range(ncut)],))
        if k > 0:
            parts.append((-1,) + cdf(kind, c[k - 1] - eta) + ([-xi for xi in x] + [1 if j == k - 1 else 0 for j in range(ncut)],))
        P = (1 if k == ncut else 0) + mp.fsum(sg * F for sg, F, f, h, d in parts)
        s = [mp.fsum(sg * f / P * d[i] for sg, F, f, h, d in parts) for i in range(p)]
        H = [[mp.fsum(sg * h / P * d[i] * d[j] for sg, F, f, h, d in parts) - s[i] * s[j] for j in range(p)] for i in range(p)]
        return mp.log(P), s, H
    return obs

def mlogit(th, x, k):
    x = x + [mp.mpf(1)]
    return mlogit_of(th, x, k)

def mlogit_of(th, x, k):
    q = len(x); m = 2
    eta = [mp.fsum(th[e * q + j] * x[j] for j in range(q)) for e in range(m)]
    den = 1 + mp.fsum(mp.exp(t) for t in eta); pr = [mp.exp(t) / den for t in eta]
    s = [((1 if e == k else 0) - pr[e]) * x[j] for e in range(m) for j in range(q)]
    H = [[-pr[e] * ((1 if e == f else 0) - pr[f]) * x[i] * x[j] for f in range(m) for j in range(q)]
         for e in range(m) for i in range(q)]
    return ((eta[k] if k >= 0 else 0) - mp.log(den)), s, H

def sums(model, th, Y, W, XX=None):
    p = len(th); L = 0; g = mp.matrix(p, 1); H = mp.matrix(p, p); S = []
    for x, y, w in zip(XX or X, Y, W):
        l, s, h = model(th, x, y)
        L += w * l; S.append(s)
        for i in range(p):
            g[i] += w * s[i]
            for j in range(p): H[i, j] += w * h[i][j]
    return L, g, H, S

def fit(model, Y, W, th, XX=None):
    L, g, H, S = sums(model, th, Y, W, XX)
    for it in range(100):
        step = mp.lu_solve(H, g); t = 1
        while True:
            new = [a - t * step[i] for i, a in enumerate(th)]
            try:
                L1, g1, H1, S1 = sums(model, new, Y, W, XX)
            except (ZeroDivisionError, ValueError):
                L1 = -mp.inf
            if L1 >= L - mp.mpf(10) ** -50 or t < mp.mpf(10) ** -20: break
            t /= 2
        th, L, g, H, S = new, L1, g1, H1, S1
        if max(abs(v) / max(1, abs(a)) for v, a in zip(step, th)) < mp.mpf(10) ** -45: break
    return th, L, H, S

def variance(H, S, W, vce, pw=False):
    p = H.rows; V = -(H ** -1)
    if vce is None: return V
    M = mp.matrix(p, p)
    if vce == "robust":
        for s, w in zip(S, W):
            ww = w * w if pw else w
            for i in range(p):
                for j in range(p): M[i, j] += ww * s[i] * s[j]
        n = len(W) if pw else mp.fsum(W); q = n / (n - 1)
    else:
        G = {}
        for c, s, w in zip(CL, S, W):
            t = G.setdefault(c, [0] * p)
            for i in range(p): t[i] += w * s[i]
        for t in G.values():
            for i in range(p):
                for j in range(p): M[i, j] += t[i] * t[j]
        q = mp.mpf(len(G)) / (len(G) - 1)
    return V * M * V * q

def wald(th, V, idx):
    b = mp.matrix([th[i] for i in idx]); A = mp.matrix(len(idx), len(idx))
    for a, i in enumerate(idx):
        for c, j in enumerate(idx): A[a, c] = V[i, j]
    return (b.T * A ** -1 * b)[0]

def quad(V, w):
    return mp.sqrt(mp.fsum(w[a] * V[a, c] * w[c] for a in range(len(w)) for c in range(len(w))))

def show(tag, v): print("%-34s %s" % (tag, mp.nstr(v, 17)))

yv = [int(r["y"]) for r in rows]; Yo = [v - 1 for v in yv]
ones = [mp.mpf(1)] * len(rows); pwn = [w * len(FW) / mp.fsum(FW) for w in FW]
for kind, W, vce, pw, tag in (("logit", ones, "robust", False, "ologit robust"),
                              ("probit", FW, "cl", False, "oprobit [fw] cluster"),
                              ("logit", pwn, "robust", True, "ologit [pw]")):
    ncut = 3; W0 = W
    share = [mp.fsum(w for w, y in zip(W0, Yo) if y <= j) / mp.fsum(W0) for j in range(ncut)]
    start = [mp.mpf(0)] * 3 + [mp.log(c / (1 - c)) if kind == "logit" else mp.sqrt(2) * mp.erfinv(2 * c - 1) for c in share]
    th, L, H, S = fit(ordered(kind, ncut), Yo, W0, start)
    V = variance(H, S, W0, vce, pw)
    show(tag + " ll", L)
    for i, nm in enumerate(("x1", "x2", "x3", "_cut1", "_cut2", "_cut3")): show(tag + " se " + nm, mp.sqrt(V[i, i]))
    show(tag + " chi2", wald(th, V, [0, 1, 2]))
    show(tag + " xb[1]", mp.fsum(th[j] * X[0][j] for j in range(3)))
    for o in (0, 1): show(tag + " stdp[%d]" % (o + 1), quad(V, X[o] + [0, 0, 0]))
ym = [int(r["ym"]) for r in rows]; Ym = [-1 if v == 1 else v - 2 for v in ym]
start = [mp.mpf(0)] * 8
for e, v in enumerate((2, 3)): start[e * 4 + 3] = mp.log(mp.mpf(ym.count(v)) / ym.count(1))
th, L, H, S = fit(mlogit, Ym, ones, start)
names = [eq + ":" + nm for eq in ("2", "3") for nm in ("x1", "x2", "x3", "_cons")]
for vce, tag in ((None, "mlogit"), ("cl", "mlogit cluster")):
    V = variance(H, S, ones, vce)
    show(tag + " ll", L)
    for i, nm in enumerate(names): show(tag + " se " + nm, mp.sqrt(V[i, i]))
    show(tag + " chi2", wald(th, V, [0, 1, 2, 4, 5, 6]))
    for e in (0, 1):
        for o in (0, 1):
            x = X[o] + [mp.mpf(1)]
            show(tag + " xb eq%d[%d]" % (e + 2, o + 1), mp.fsum(th[e * 4 + j] * x[j] for j in range(4)))
            w = [0] * 8
            for j in range(4): w[e * 4 + j] = x[j]
            show(tag + " stdp eq%d[%d]" % (e + 2, o + 1), quad(V, w))
    x = X[0] + [mp.mpf(1)]
    ex = [mp.exp(mp.fsum(th[e * 4 + j] * x[j] for j in range(4))) for e in (0, 1)]
    show(tag + " pr 2[1]", ex[0] / (1 + ex[0] + ex[1]))

# Without a constant, two dummies g1 = mod(_n, 2) and g2 = 1 - g1 making it
# up beside x1 and x2; every coefficient is in the model test.
XG = [[x[0], x[1], mp.mpf(i % 2), mp.mpf(1 - i % 2)] for i, x in zip(range(1, len(X) + 1), X)]
start = [mp.mpf(0)] * 8
for e, v in enumerate((2, 3)):
    start[e * 4 + 2] = start[e * 4 + 3] = mp.log(mp.mpf(ym.count(v)) / ym.count(1))
th, L, H, S = fit(mlogit_of, Ym, ones, start, XG)
V = variance(H, S, ones, "robust")
tag = "mlogit dummies robust"
show(tag + " ll", L)
for i, nm in enumerate(eq + ":" + nm for eq in ("2", "3") for nm in ("x1", "x2", "g1", "g2")):
    show(tag + " se " + nm, mp.sqrt(V[i, i]))
show(tag + " chi2", wald(th, V, list(range(8))))
for o in (0, 1):
    show(tag + " stdp eq2[%d]" % (o + 1), quad(V, XG[o] + [0] * 4))
    ex = [mp.exp(mp.fsum(th[e * 4 + j] * XG[o][j] for j in range(4))) for e in (0, 1)]
    for e in (0, 1): show(tag + " xb eq%d[%d]" % (e + 2, o + 1), mp.log(ex[e]))
    show(tag + " pr 2[%d]" % (o + 1), ex[0] / (1 + ex[0] + ex[1]))
