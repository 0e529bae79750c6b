# The exact fits of predict_nocons_pair.do on the stored doubles (mpmath,
# 40 digits): x10 = xs + 1e10 rounded to a double, e_j = 0.1 * (g == j)
# (0.1 as stored: no double makes 10 * e_j exactly 1), yt = xs + 0.5
# rounded where yb, else -0.3; y = yo + 0.25 z rounded; fq = 1 + mod(obs, 3)
# taken as frequency or, scaled to sum to the count, as analytic weights.
# Prints the linear prediction and its standard error at observations 1, 2
# and 8 of each fit. With a second argument (a csv of the do-file's
# xb1..sp8 beside) it also prints the largest errors over all rows.
import csv, sys
import mpmath as mp
mp.mp.dps = 40
rows = list(csv.DictReader(open(sys.argv[1] if len(sys.argv) > 1 else 'pair.csv')))
ours = list(csv.DictReader(open(sys.argv[2]))) if len(sys.argv) > 2 else None
n = len(rows)
F = lambda r, c: float(r[c])
x10 = [mp.mpf(F(r, 'xs') + 1e10) for r in rows]
g = [int(F(r, 'g')) for r in rows]
h = [int(F(r, 'h')) for r in rows]
yb = [int(F(r, 'yb')) for r in rows]
yt = [mp.mpf(F(r, 'xs') + 0.5) if yb[t] else mp.mpf(-0.3) for t, r in enumerate(rows)]
y = [mp.mpf(F(r, 'yo') + 0.25 * F(r, 'z')) for r in rows]
fq = [1 + (t + 1) % 3 for t in range(n)]
aw = [mp.mpf(f) * n / sum(fq) for f in fq]
E = [[x10[t]] + [mp.mpf(0.1 * (g[t] == j)) for j in range(1, 5)] for t in range(n)]
Z1 = [[x10[t], mp.mpf(F(r, 'z')), mp.mpf(1)] for t, r in enumerate(rows)]
C = [[x10[t], mp.mpf(g[t] <= 2), mp.mpf(g[t] > 2)] for t in range(n)]
H = [[x10[t]] + [mp.mpf(h[t] == j) for j in range(1, 51)] for t in range(n)]

def newton(X, contrib, npar, w):
    p = [mp.mpf(0)] * npar
    if npar > len(X[0]): p[-1] = mp.mpf(1)
    for it in range(200):
        gr = [mp.mpf(0)] * npar; Hs = [[mp.mpf(0)] * npar for _ in range(npar)]
        for i in range(n):
            gi, Hi = contrib(X[i], i, p)
            for a in range(npar):
                gr[a] += w[i] * gi[a]
                for b in range(npar): Hs[a][b] += w[i] * Hi[a][b]
        Hm = -mp.matrix(Hs); step = mp.lu_solve(Hm, mp.matrix(gr))
        p = [pi + step[a] for a, pi in enumerate(p)]
        if max(abs(s) for s in step) < mp.mpf(10) ** -30 * (1 + max(abs(v) for v in p)): break
    return p, Hm ** -1

def glm(kind):
    def f(x, i, p):
        eta = sum(bi * xi for bi, xi in zip(p, x))
        if kind == 'logit':
            pr = 1 / (1 + mp.exp(-eta)); d1 = yb[i] - pr; d2 = -pr * (1 - pr)
        else:
            q = 2 * yb[i] - 1; u = q * eta; lam = mp.npdf(u) / mp.ncdf(u)
            d1 = q * lam; d2 = -lam * (u + lam)
        return [d1 * xa for xa in x], [[d2 * xa * xb for xb in x] for xa in x]
    return f

def tobit(x, i, p):
    # Olsen's terms: gamma = b/sigma, theta = 1/sigma (concave).
    k = len(x); gm = p[:k]; th = p[k]; c = mp.mpf(-0.3)
    xg = sum(a * b for a, b in zip(gm, x))
    if yt[i] <= c:
        u = th * c - xg; lam = mp.npdf(u) / mp.ncdf(u); d2 = -lam * (u + lam)
        du = [-xa for xa in x] + [c]
        return [lam * a for a in du], [[d2 * a * b for b in du] for a in du]
    z = th * yt[i] - xg; yy = yt[i]
    gr = [z * xa for xa in x] + [1 / th - z * yy]
    Hh = [[-xa * xb for xb in x] + [xa * yy] for xa in x]
    Hh.append([xa * yy for xa in x] + [-1 / th ** 2 - yy * yy])
    return gr, Hh

def ml(X, kind, w):
    k = len(X[0])
    if kind == 'tobit':
        p, Vp = newton(X, tobit, k + 1, w)
        th = p[k]; b = [gi / th for gi in p[:k]]
        J = mp.matrix(k, k + 1)
        for a in range(k): J[a, a] = 1 / th; J[a, k] = -p[a] / th ** 2
        return b, J * Vp * J.T
    return newton(X, glm(kind), k, w)

def ols(X, w):
    k = len(X[0])
    A = mp.matrix(k, k); r = mp.matrix(k, 1)
    for i in range(n):
        for a in range(k):
            r[a] += w[i] * X[i][a] * y[i]
            for c in range(k): A[a, c] += w[i] * X[i][a] * X[i][c]
    Ai = A ** -1; b = Ai * r
    rss = sum(w[i] * (y[i] - sum(b[a] * X[i][a] for a in range(k))) ** 2 for i in range(n))
    return [b[a] for a in range(k)], Ai * (rss / (n - k))

one = [1] * n
fits = [(E, 'logit', one), (E, 'probit', fq), (E, 'tobit', one), (Z1, 'logit', one),
        (C, 'probit', one), (H, 'ols', one), (E, 'ols', aw), (E, 'logit', aw)]
for m, (X, kind, w) in enumerate(fits):
    b, V = ols(X, w) if kind == 'ols' else ml(X, kind, w)
    k = len(X[0])
    mx = ms = 0; show = []
    for t, xx in enumerate(X):
        xb = sum(bi * xi for bi, xi in zip(b, xx))
        sp = mp.sqrt(sum(xx[i] * V[i, j] * xx[j] for i in range(k) for j in range(k)))
        if t + 1 in (1, 2, 8): show += [mp.nstr(xb, 17), mp.nstr(sp, 17)]
        if ours:
            r = ours[t]
            mx = max(mx, abs(float(r['xb%d' % (m + 1)]) - xb) / sp); ms = max(ms, abs(float(r['sp%d' % (m + 1)]) - sp) / sp)
    print(m + 1, kind, *show)
    if ours: print('   xb err/stdp max %.3g  stdp rel max %.3g' % (mx, ms))
