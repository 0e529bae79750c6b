# Exact values for regress_near_span.do: the least-squares fit on the data
# as stored (doubles), in mpmath at 60 digits. Prints the do-file's checks.
#   rows i = 1..40: u = ((i*7)%11)/4-1.2, v = ((i*3)%7)/7-.4,
#   y = ((i*5)%13)/6+.5*u, w = 1+(i%3);
#   design A: x1 = s+u, x2 = u+1e-5*v (x2 4e-6 of its length from x1's span)
#   design B: x1 = s+u, x2 = s+u+2.5e-5*v (1e-5 from the span, both shifted)
# V = rss/(N-3) (X'WX)^-1 (aweights scaled to sum to 40, fweights N = sum w);
# hat h = x'(X'WX)^-1 x, stdp = s sqrt(h), rstandard = e/(s sqrt(1-h));
# Without a constant (design N): x1 = s+u, x2 = u+1e-5*v and the four
# dummies of g = 1+(i%4), which make up the constant: the same fit, b and
# V = rss/(N-6) (X'WX)^-1 on the six columns as they stand.
# HC0, HC2 and HC3: (X'WX)^-1 (sum w e^2/(1-h)^p x x') (X'WX)^-1, p = 0, 1, 2
# (fweights as replicated rows); HC1 = HC0 N/(N-k), N the sum of fweights.
# nearpred: the dummies' fit at observation 5: resid, xb = y - resid,
# stdp = s sqrt(h), hat h and rstandard.
# R agrees where its doubles can: hatvalues(lm(y ~ 0 + x1 + x2 + factor(g)))[5]
# is 0.158824422820877 at shift 0; with x2 = u + 1e-2*v, vcovHC(lm(y ~ c1 +
# c2), type = "HC1", "HC2", "HC3") on the centred columns, taken to the
# constant at zero (g = (1, -mean(x1), -mean(x2))), gives 0.0102043157886219,
# 0.0101456569844862, 0.0109142670307334, as fit() does to 3e-11; at 1e-5*v
# its products lose 0.2% of those variances.
import mpmath as mp
mp.mp.dps = 60

def rows(design, s):
    out = []
    for i in range(1, 41):
        u = ((i*7) % 11)/4 - 1.2
        v = ((i*3) % 7)/7 - .4
        y = ((i*5) % 13)/6 + .5*u
        x2 = u + 1e-5*v if design == 'A' else s + u + 2.5e-5*v
        out.append((y, s + u, x2, 1 + (i % 3)))
    return out

def dummies(i):
    return [mp.mpf(1 if 1 + (i % 4) == j else 0) for j in (1, 2, 3, 4)]


def fit(data, wt, noconstant=False):
    n = len(data)
    if noconstant:
        X = [[mp.mpf(r[1]), mp.mpf(r[2])] + dummies(i + 1) for i, r in enumerate(data)]
    else:
        X = [[mp.mpf(r[1]), mp.mpf(r[2]), mp.mpf(1)] for r in data]
    k = len(X[0])
    y = [mp.mpf(r[0]) for r in data]
    w = [mp.mpf(r[3]) if wt else mp.mpf(1) for r in data]
    if wt == 'aw':
        t = sum(w)
        w = [wi*n/t for wi in w]
    N = sum(w) if wt == 'fw' else n
    A = mp.matrix(k, k)
    c = mp.matrix(k, 1)
    for i in range(n):
        for a in range(k):
            c[a] += w[i]*X[i][a]*y[i]
            for d in range(k):
                A[a, d] += w[i]*X[i][a]*X[i][d]
    inv = A**-1
    b = inv*c
    e = [y[i] - sum(X[i][a]*b[a] for a in range(k)) for i in range(n)]
    rss = sum(w[i]*e[i]**2 for i in range(n))
    s2 = rss/(N - k)
    h = [sum(X[i][a]*inv[a, d]*X[i][d] for a in range(k) for d in range(k)) for i in range(n)]
    res = dict(inv=inv, b=b, rss=rss, s2=s2, h=h, e=e)
    for p in (0, 1, 2):
        M = mp.matrix(k, k)
        for i in range(n):
            f = w[i]*e[i]**2/(1 - h[i])**p
            for a in range(k):
                for d in range(k):
                    M[a, d] += f*X[i][a]*X[i][d]
        res['hc%d' % (p + 1 if p else 0)] = inv*M*inv
    return res

def g(x):
    return mp.nstr(x, 17, min_fixed=-5, max_fixed=20)

CASES = [('A', '0', ''), ('A', '1e6', ''), ('A', '1e10', ''), ('A', '1e10', 'fw'), ('A', '1e10', 'aw'),
         ('B', '1e10', ''), ('B', '1e6', 'fw')]
OBS = 5


def main():
    for design, shift, wt in CASES:
        r = fit(rows(design, float(shift)), wt)
        V = r['inv']*r['s2']
        i = OBS - 1
        args = [design, shift, wt or '.', g(V[0, 0]), g(V[1, 1]), g(V[0, 1]), g(V[2, 2]), g(r['rss']),
                g(r['b'][1]), g(r['h'][i]), g(mp.sqrt(r['s2']*r['h'][i]))]
        if wt != 'aw':
            args += [g(r['e'][i]/mp.sqrt(r['s2']*(1 - r['h'][i]))), g(r['hc2'][0, 0]), g(r['hc3'][1, 1])]
        print('near ' + ' '.join(args))
    for shift, wt in (('1e10', ''), ('1e6', 'fw'), ('0', 'aw')):
        r = fit(rows('A', float(shift)), wt, noconstant=True)
        V = r['inv']*r['s2']
        i = OBS - 1
        print('nearnc', shift, wt or '.', g(r['b'][0]), g(r['b'][2]), g(V[0, 0]), g(V[1, 1]), g(V[2, 2]),
              g(r['rss']), g(r['h'][i]), g(r['e'][i]))
    # HC0 for _robust on the posted inverse: design A at shift 0.
    r = fit(rows('A', 0.0), '')
    print('* _robust HC0:', g(r['hc0'][0, 0]), g(r['hc0'][1, 1]))
    # The constant's robust variances (HC1 scales HC0 by N/(N-k)).
    for design, shift, wt in (('A', '0', ''), ('A', '1e6', ''), ('B', '1e10', ''), ('B', '1e6', 'fw')):
        data = rows(design, float(shift))
        r = fit(data, wt)
        N = sum(x[3] for x in data) if wt else len(data)
        print('nearcons', design, shift, wt or '.', g(r['hc0'][2, 2]*N/(N - 3)), g(r['hc2'][2, 2]),
              g(r['hc3'][2, 2]))
    # The dummies' fit without a constant: HC2 V[x1,x1] and HC3 V[x2,x2],
    # whose scores read the leverages.
    for shift in ('0', '1e10'):
        r = fit(rows('A', float(shift)), '', noconstant=True)
        print('nearnchc', shift, g(r['hc2'][0, 0]), g(r['hc3'][1, 1]))
    # The dummies' fit (hascons, or noconstant) in every prediction: resid,
    # xb, stdp, hat and rstandard at observation 5.
    for shift in ('0', '1e6', '1e10'):
        data = rows('A', float(shift))
        r = fit(data, '', noconstant=True)
        i = OBS - 1
        e = r['e'][i]
        print('nearpred', shift, g(e), g(mp.mpf(data[i][0]) - e), g(mp.sqrt(r['s2']*r['h'][i])), g(r['h'][i]),
              g(e/mp.sqrt(r['s2']*(1 - r['h'][i]))))


if __name__ == '__main__':
    main()
