# The least-squares minima of anova_rss_near.do at 60 digits (mpmath), on
# near.csv's values as doubles: the weighted sum of squared residuals of y
# on the given columns, with weights w (frequency) or 1.
import csv
import mpmath as mp

mp.mp.dps = 60
rows = list(csv.DictReader(open("near.csv")))
f = lambda r, k: mp.mpf(float(r[k]))


def minimum(cols, weighted):
    X = mp.matrix([[c(r) for c in cols] for r in rows])
    y = mp.matrix([f(r, "y") for r in rows])
    w = [f(r, "w") if weighted else mp.mpf(1) for r in rows]
    W = mp.diag(w)
    b = mp.lu_solve(X.T * W * X, X.T * W * y)
    e = y - X * b
    return sum(w[i] * e[i] ** 2 for i in range(len(rows)))


one = lambda r: mp.mpf(1)
dummy = lambda j: (lambda r: mp.mpf(1) if int(float(r["g"])) == j else mp.mpf(0))
col = lambda k: (lambda r: f(r, k))
inter = lambda j: (lambda r: dummy(j)(r) * f(r, "x3"))
main = [dummy(1), dummy(2), dummy(3), dummy(4), col("x1"), col("x2"), col("x3")]
print("g x1 x2 x3:", mp.nstr(minimum(main, False), 17))
print("g x1 x2 x3 [fw=w]:", mp.nstr(minimum(main, True), 17))
wsum = sum(f(r, "w") for r in rows)
print("g x1 x2 x3 [aw=w]:", mp.nstr(minimum(main, True) * len(rows) / wsum, 17))
print("g x1 x2 g*x3:", mp.nstr(minimum(main[:6] + [inter(j) for j in range(1, 5)], False), 17))
