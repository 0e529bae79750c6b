# The exact fits of predict_nocons_units.do on the stored doubles (mpmath,
# 40 digits): x10 = xs + 1e10 rounded to a double, yt = xs + 0.5 rounded
# where yb, else -0.3; fq = 1 + mod(obs, 3). Prints the linear prediction
# and its standard error at observations 1, 4 and 5 (d1, d3, d2) of each
# fit. With a second argument (a csv of the do-file's xb1..sp6 beside
# yb yt x10 d1 d2 d3 fq) it also prints the largest errors over all rows.
import csv, sys
import mpmath as mp
mp.mp.dps = 40
rows = list(csv.DictReader(open(sys.argv[1] if len(sys.argv) > 1 else 'pnu.csv')))
ours = list(csv.DictReader(open(sys.argv[2]))) if len(sys.argv) > 2 else None
X = [[mp.mpf(float(r['xs']) + 1e10)] + [mp.mpf(float(r[c])) for c in ('d1', 'd2', 'd3')] for r in rows]
yb = [int(float(r['yb'])) for r in rows]
yt = [mp.mpf(float(r['xs']) + 0.5) if yb[t] else mp.mpf(-0.3) for t, r in enumerate(rows)]
fq = [1 + (t + 1) % 3 for t in range(len(rows))]
k = 4
# Newton on a concave likelihood given per-row (dl/deta_vec, hessian) contributions.
def newton(contrib, npar, w):
    p = [mp.mpf(0)] * npar
    if npar == 5: p[4] = mp.mpf(1)
    for it in range(100):
        g = [mp.mpf(0)] * npar; H = [[mp.mpf(0)] * npar for _ in range(npar)]
        for i in range(len(rows)):
            gi, Hi = contrib(i, p)
            for a in range(npar):
                g[a] += w[i] * gi[a]
                for b in range(npar): H[a][b] += w[i] * Hi[a][b]
        Hm = -mp.matrix(H); step = mp.lu_solve(Hm, mp.matrix(g))
        p = [pi + step[a] for a, pi in enumerate(p)]
        if max(abs(s) for s in step) < mp.mpf(10) ** -32 * (1 + max(abs(v) for v in p)): break
    return p, Hm ** -1
def glm(i, p, kind):
    x = X[i]; eta = sum(bi * xi for bi, xi in zip(p, x))
    if kind == 'logit':
        pr = 1 / (1 + mp.exp(-eta)); d1 = yb[i] - pr; d2 = -pr * (1 - pr)
    else:
        q = 2 * yb[i] - 1; u = q * eta; lam = mp.npdf(u) / mp.ncdf(u)
        d1 = q * lam; d2 = -lam * (u + lam)
    return [d1 * xa for xa in x], [[d2 * xa * xb for xb in x] for xa in x]
def tobit(i, p):
    # Olsen's terms: gamma = b/sigma, theta = 1/sigma (concave).
    x = X[i] + [None]; g = p[:4]; th = p[4]; c = mp.mpf(-0.3)
    xg = sum(a * b for a, b in zip(g, X[i]))
    if yt[i] <= c:
        u = th * c - xg; lam = mp.npdf(u) / mp.ncdf(u); d2 = -lam * (u + lam)
        du = [-xa for xa in X[i]] + [c]
        return [lam * a for a in du], [[d2 * a * b for b in du] for a in du]
    z = th * yt[i] - xg; y = yt[i]
    gr = [z * xa for xa in X[i]] + [1 / th - z * y]
    H = [[-xa * xb for xb in X[i]] + [xa * y] for xa in X[i]]
    H.append([xa * y for xa in X[i]] + [-1 / th ** 2 - y * y])
    return gr, H
fits = []
for n, (kind, wt) in enumerate([('logit', 0), ('logit', 1), ('probit', 0), ('probit', 1), ('tobit', 0), ('tobit', 1)]):
    w = fq if wt else [1] * len(rows)
    if kind == 'tobit':
        p, Vp = newton(tobit, 5, w)
        th = p[4]; b = [gi / th for gi in p[:4]]
        J = mp.matrix(4, 5)
        for a in range(4): J[a, a] = 1 / th; J[a, 4] = -p[a] / th ** 2
        V = J * Vp * J.T
    else:
        b, V = newton(lambda i, p: glm(i, p, kind), 4, w)
    mx = ms = 0; show = []
    for t, xx in enumerate(X):
        xb = sum(bi * xi for bi, xi in zip(b, xx))
        sp = mp.sqrt(sum(xx[i] * V[i, j] * xx[j] for i in range(k) for j in range(k)))
        if t + 1 in (1, 4, 5): show += [mp.nstr(xb, 17), mp.nstr(sp, 17)]
        if ours:
            r = ours[t]
            mx = max(mx, abs(float(r['xb%d' % (n + 1)]) - xb) / sp); ms = max(ms, abs(float(r['sp%d' % (n + 1)]) - sp) / sp)
    print(kind, 'fw' if wt else '', *show)
    if ours: print('   xb err/stdp max %.3g  stdp rel max %.3g' % (mx, ms))
