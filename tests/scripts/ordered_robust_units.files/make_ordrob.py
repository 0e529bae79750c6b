"""The fixture: x1 at a shift s, x2, x3 within d of the span of x1, x2 and the constant, fw weights and 20 clusters.
   make_ordrob.py 7 200 1e10 1e-5 ordrob.csv"""
import numpy as np, sys
def make(seed, n, s, d, path):
    r = np.random.default_rng(seed)
    z1, z2, e = r.normal(size=n), r.normal(size=n), r.normal(size=n)
    x1 = s + z1; x2 = z2; x3 = s + z1 + 0.5 * z2 + d * e
    lat = 0.8 * z1 - 0.5 * z2 + 0.7 * e + r.logistic(size=n)
    q = np.quantile(lat, [0.25, 0.5, 0.75]); y = 1 + (lat > q[0]) + (lat > q[1]) + (lat > q[2])
    u = np.c_[np.zeros(n), 0.7 * z1 + 0.5 * e, -0.6 * z2 + 0.4 * e] + r.gumbel(size=(n, 3))
    ym = 1 + u.argmax(1)
    fw = r.integers(1, 4, n); cl = r.integers(1, 21, n)
    with open(path, "w") as f:
        f.write("y,ym,x1,x2,x3,fw,cl\n")
        for i in range(n):
            f.write("%d,%d,%r,%r,%r,%d,%d\n" % (y[i], ym[i], float(x1[i]), float(x2[i]), float(x3[i]), fw[i], cl[i]))
if __name__ == "__main__":
    make(int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), sys.argv[5])
