# Writes near6.csv: 60 observations, x4 1e-6 from the span of x1, x2, x3
# and the constant, outcomes yb (binary) and yt (censored at 0.5 from
# below), weights w; then, for logit, probit and tobit (ll(0.5)), with and
# without [fw=w], on the columns as stored and shifted by 1e8 (as the test
# forms them: z = x + 1e8 rounded to a double), the standard error of the
# linear prediction at every observation: the likelihood maximised at 90
# digits (Newton on the analytic scores, the Hessian by differences at
# 1e-35), V = -H^-1 (its coefficients' block), stdp = sqrt(x'Vx). Columns
# e_<fit><f?><shift> of the file hold them. Run: python3 make_near6.py
import csv
import random
import mpmath as mp

mp.mp.dps = 90
rng = random.Random(61)
n = 60
rows = []
for i in range(n):
    x1, x2 = rng.gauss(0, 1), rng.gauss(0, 1)
    x3 = float(rng.random() < 0.4)
    x4 = 0.5 * x1 - 0.7 * x2 + 0.4 * x3 + 1e-6 * rng.gauss(0, 1)
    eta = 0.3 + 0.8 * x1 - 0.6 * x2 + 0.5 * x3
    yb = float(rng.random() < 1 / (1 + mp.exp(-eta)))
    yt = max(0.5, 1 + 0.7 * x1 - 0.5 * x2 + 0.4 * x3 + rng.gauss(0, 1))
    w = float(rng.randint(1, 4))
    rows.append([x1, x2, x3, x4, yb, yt, w])


def exact_stdp(model, shift, weighted):
    X = [[mp.mpf(r[j] + shift) for j in range(4)] + [mp.mpf(1)] for r in rows]
    y = [mp.mpf(r[5] if model == "t" else r[4]) for r in rows]
    w = [mp.mpf(r[6]) if weighted else mp.mpf(1) for r in rows]
    npar = 6 if model == "t" else 5
    c = mp.mpf(0.5)

    def terms(th):
        ll, g = mp.mpf(0), [mp.mpf(0)] * npar
        for x, yi, wi in zip(X, y, w):
            xb = mp.fsum(a * b for a, b in zip(th[:5], x))
            if model == "l":
                p = 1 / (1 + mp.exp(-xb))
                ll += wi * (yi * mp.log(p) + (1 - yi) * mp.log(1 - p))
                s, gs = yi - p, None
            elif model == "p":
                q = 2 * yi - 1
                ll += wi * mp.log(mp.ncdf(q * xb))
                s, gs = q * mp.npdf(q * xb) / mp.ncdf(q * xb), None
            else:
                sg = mp.exp(th[5])
                if yi <= c:
                    u = (c - xb) / sg
                    lam = mp.npdf(u) / mp.ncdf(u)
                    ll += wi * mp.log(mp.ncdf(u))
                    s, gs = -lam / sg, -lam * u
                else:
                    r = (yi - xb) / sg
                    ll += wi * (mp.log(mp.npdf(r)) - th[5])
                    s, gs = r / sg, r * r - 1
            for j in range(5):
                g[j] += wi * s * x[j]
            if gs is not None:
                g[5] += wi * gs
        return ll, g

    def hess(th):
        h = mp.mpf(10) ** -35
        H = mp.matrix(npar, npar)
        for j in range(npar):
            tp, tm = list(th), list(th)
            tp[j] += h
            tm[j] -= h
            gp, gm = terms(tp)[1], terms(tm)[1]
            for i in range(npar):
                H[i, j] = (gp[i] - gm[i]) / (2 * h)
        return (H + H.T) / 2

    th = [mp.mpf(0)] * npar
    if model == "t":
        # Least squares on every observation as the start.
        A = mp.matrix([[xi for xi in x] for x in X])
        th = list(mp.lu_solve(A.T * A, A.T * mp.matrix(y))) + [mp.mpf(0)]
    for it in range(200):
        ll, g = terms(th)
        step = mp.lu_solve(hess(th), mp.matrix(g))
        t = mp.mpf(1)
        while True:
            cand = [a - t * s for a, s in zip(th, step)]
            if terms(cand)[0] >= ll or t < mp.mpf(10) ** -20:
                break
            t /= 2
        th = cand
        if t == 1 and max(abs(s) / (1 + abs(a)) for s, a in zip(step, th)) < mp.mpf(10) ** -45:
            break
    V = -hess(th) ** -1
    out = []
    for x in X:
        v = mp.matrix(x)
        out.append(mp.sqrt((v.T * V[0:5, 0:5] * v)[0]))
    return out


cols = {}
for model in "lpt":
    for weighted in (False, True):
        for k, shift in ((0, 0.0), (8, 1e8)):
            name = "e_%s%s%d" % (model, "f" if weighted else "", k)
            cols[name] = exact_stdp(model, shift, weighted)
            print(name, mp.nstr(cols[name][0], 17), flush=True)
with open("near6.csv", "w", newline="") as f:
    wr = csv.writer(f)
    wr.writerow(["x1", "x2", "x3", "x4", "yb", "yt", "w"] + list(cols))
    for i, r in enumerate(rows):
        wr.writerow(["%.17g" % v for v in r] + [mp.nstr(cols[c][i], 20) for c in cols])
