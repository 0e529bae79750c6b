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


# nearhc15: the robust (HC1) variance without a constant where four dummies
# of g = 1+(i%4) make it up, x1 = s+8*u (s = 1e15, 1e12), x2 = v, on the
# do-file's y: (X'WX)^-1 (sum w^2/w e^2 x x' as the weights' kind has it:
# fweights w e^2, aweights (w scaled)^2 e^2) (X'WX)^-1 N/(N-6).
def hc1(s, wt):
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
    e = [y[i] - sum(X[i][a]*b[a] for a in range(k)) for i in range(n)]
    m = [w[i]*w[i] if wt == 'aw' else w[i] for i in range(n)]
    M = [[sum(m[i]*e[i]**2*X[i][a]*X[i][d] for i in range(n)) for d in range(k)] for a in range(k)]
    IM = [[sum(inv[a][l]*M[l][j] for l in range(k)) for j in range(k)] for a in range(k)]
    V = [[sum(IM[a][l]*inv[l][j] for l in range(k))*N/(N - k) for j in range(k)] for a in range(k)]
    return [mp.nstr(mp.mpf(x.numerator)/x.denominator, 17) for x in (V[0][0], V[1][1], V[2][2], V[0][2])]


for s, wt in [('1e15', ''), ('1e15', 'fw'), ('1e15', 'aw'), ('1e12', '')]:
    print('nearhc15', s, wt or '.', ' '.join(hc1(float(s), wt)))
