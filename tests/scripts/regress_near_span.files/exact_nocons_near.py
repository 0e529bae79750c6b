# Exact values for regress_near_span.do (nearfree, nearhc15): least
# squares without a constant on the data as stored (doubles), in exact
# rational arithmetic (fractions.Fraction on each double), square roots in
# mpmath at 50 digits.
# Prints the do-file's check lines.
#   rows i = 1..40: u = ((i*7)%11)/4-1.2, v = ((i*3)%7)/7-.4,
#   z = ((i*5)%17)/8-1, y = ((i*5)%13)/6+.5*u, w = 1+(i%3);
#   x1 = u+.3, x2 = 10*x1+1e-5*v (about 3e-7 of its length from x1's
#   span), x3 = s+z; the three do not make up the constant.
# b = (X'WX)^-1 X'Wy, rss = sum w e^2, V = rss/(N-3) (X'WX)^-1 (aweights
# scaled to sum to 40, fweights N = sum w), F = (sum w xb^2 / 3) / (rss /
# (N-3)); at observation 5: xb, hat h = x'(X'WX)^-1 x, stdp = sqrt(h rss /
# (N-3)).
# R's lm(y ~ 0 + x1 + x2 + x3) at s = 0 agrees to about 1e-9 (b[x1]
# -128927.47701089663, V[1,1] 333809901916.2348, hat 0.026438457469844169).
from fractions import Fraction as F
import mpmath as mp
mp.mp.dps = 50


def rows(s):
    out = []
    for i in range(1, 41):
        u = ((i*7) % 11)/4 - 1.2
        v = ((i*3) % 7)/7 - .4
        z = ((i*5) % 17)/8 - 1
        y = ((i*5) % 13)/6 + .5*u
        x1 = u + .3
        out.append((y, [x1, 10*x1 + 1e-5*v, s + z], 1 + (i % 3)))
    return out


def inverse(A):
    k = len(A)
    M = [row[:] + [F(int(i == j)) for j in range(k)] for i, row in enumerate(A)]
    for c in range(k):
        p = next(r for r in range(c, k) if M[r][c] != 0)
        M[c], M[p] = M[p], M[c]
        M[c] = [x / M[c][c] for x in M[c]]
        for r in range(k):
            if r != c and M[r][c] != 0:
                f = M[r][c]
                M[r] = [a - f*b for a, b in zip(M[r], M[c])]
    return [row[k:] for row in M]


def normal(X, y, w, wt):
    # The weights as the fit takes them, N, (X'WX)^-1 and b.
    n, k = len(X), len(X[0])
    if wt == 'aw':
        t = sum(w)
        w = [wi*n/t for wi in w]
    N = sum(w) if wt == 'fw' else n
    A = [[sum(w[i]*X[i][a]*X[i][b] for i in range(n)) for b in range(k)] for a in range(k)]
    c = [sum(w[i]*X[i][a]*y[i] for i in range(n)) for a in range(k)]
    inv = inverse(A)
    return w, N, inv, [sum(inv[a][j]*c[j] for j in range(k)) for a in range(k)]


def fit(s, wt):
    data = rows(s)
    n = len(data)
    X = [[F(x) for x in r[1]] for r in data]
    y = [F(r[0]) for r in data]
    w, N, inv, b = normal(X, y, [F(r[2]) if wt else F(1) for r in data], wt)
    k = 3
    xb = [sum(X[i][a]*b[a] for a in range(k)) for i in range(n)]
    rss = sum(w[i]*(y[i] - xb[i])**2 for i in range(n))
    s2 = rss/(N - k)
    Fs = sum(w[i]*xb[i]**2 for i in range(n))/k/s2
    x = X[4]
    h = sum(x[a]*inv[a][j]*x[j] for a in range(k) for j in range(k))
    hs = h*s2
    stdp = mp.sqrt(mp.mpf(hs.numerator) / hs.denominator)
    vals = [b[0], b[1], s2*inv[0][0], s2*inv[0][1], s2*inv[2][2], rss, Fs, xb[4], h]
    return [mp.nstr(mp.mpf(v.numerator)/v.denominator, 17) for v in vals] + [mp.nstr(stdp, 17)]


for s, wt in [('0', ''), ('0', 'fw'), ('0', 'aw'), ('1e6', ''), ('1e6', 'fw'), ('1e6', 'aw')]:
    print('nearfree', s, wt or '.', ' '.join(fit(float(s), wt)))


# neartest: after the same fits, test x1 x2 (F = b12' (V12)^-1 b12 / 2, V12
# the slopes' block of V) and test x1 = x2 (F = (b1 - b2)^2 / (V11 + V22 -
# 2 V12)).
def neartest(s, wt):
    data = rows(s)
    X = [[F(x) for x in r[1]] for r in data]
    y = [F(r[0]) for r in data]
    w, N, inv, b = normal(X, y, [F(r[2]) if wt else F(1) for r in data], wt)
    n, k = len(X), 3
    rss = sum(w[i]*(y[i] - sum(X[i][a]*b[a] for a in range(k)))**2 for i in range(n))
    s2 = rss/(N - k)
    a, c, d = inv[0][0], inv[0][1], inv[1][1]
    det = a*d - c*c
    f12 = (b[0]*b[0]*d - 2*b[0]*b[1]*c + b[1]*b[1]*a)/det/2/s2
    feq = (b[0] - b[1])**2/(a + d - 2*c)/s2
    return [mp.nstr(mp.mpf(v.numerator)/v.denominator, 17) for v in (f12, feq)]


for s, wt in [('0', ''), ('0', 'fw'), ('1e6', 'aw')]:
    print('neartest', s, wt or '.', ' '.join(neartest(float(s), wt)))


# nearhc15: without a constant where four dummies of g = 1+(i%4) make it
# up, x1 = s+8*u (s = 1e15, 1e12), x2 = v, on the do-file's y: the robust
# variances (X'WX)^-1 (sum m e^2/(1-h)^p x x') (X'WX)^-1, m the weights'
# kind's (fweights w, aweights (w scaled)^2), times N/(N-6) for HC1 (p =
# 0) and as it stands for HC3 (p = 2, h = x'(X'WX)^-1 x); the slopes' and
# d1's HC1 variances and their covariance, HC3's V[1,1], and at
# observation 5 of the plain fit xb and the leverage h.
def nearhc15(s, wt):
    n = 40
    X, y, w = [], [], []
    for i in range(1, n + 1):
        u = ((i*7) % 11)/4 - 1.2
        v = ((i*3) % 7)/7 - .4
        y.append(F(((i*5) % 13)/6 + .5*u))
        X.append([F(s + 8*u), F(v)] + [F(int(1 + (i % 4) == j)) for j in (1, 2, 3, 4)])
        w.append(F(1 + (i % 3)) if wt else F(1))
    w, N, inv, b = normal(X, y, w, wt)
    k = 6
    xb = [sum(X[i][a]*b[a] for a in range(k)) for i in range(n)]
    h = [sum(X[i][a]*inv[a][d]*X[i][d] for a in range(k) for d in range(k)) for i in range(n)]
    m = [w[i]*w[i] if wt == 'aw' else w[i] for i in range(n)]

    def sandwich(p):
        f = [m[i]*(y[i] - xb[i])**2/(1 - h[i])**p for i in range(n)]
        M = [[sum(f[i]*X[i][a]*X[i][d] for i in range(n)) for d in range(k)] for a in range(k)]
        IM = [[sum(inv[a][l]*M[l][j] for l in range(k)) for j in range(k)] for a in range(k)]
        return [[sum(IM[a][l]*inv[l][j] for l in range(k)) for j in range(k)] for a in range(k)]
    V = sandwich(0)
    q = F(N, 1)/(N - k)
    vals = (V[0][0]*q, V[1][1]*q, V[2][2]*q, V[0][2]*q, sandwich(2)[0][0], xb[4], h[4])
    return [mp.nstr(mp.mpf(x.numerator)/x.denominator, 17) for x in vals]


for s, wt in [('1e15', ''), ('1e15', 'fw'), ('1e15', 'aw'), ('1e12', '')]:
    print('nearhc15', s, wt or '.', ' '.join(nearhc15(float(s), wt)))
