# Replaces the rss column of sweep.csv by the least-squares minimum on R's
# kept columns taken at 60 digits (mpmath), from the values as doubles (as
# R and the program hold them): where a column near 1e8 lies near the
# others' span, lm's own rss carries up to about 1e-6 of rounding. rssw is
# the same minimum weighted by w = 1 + (i mod 3) for the design's i-th
# observation (i from 1), the frequency-weighted rss; with the weights
# rescaled to a mean of 1 (analytic weights) it is rssw * 40 / sum(w).
import csv
import mpmath as mp

mp.mp.dps = 60
rows = list(csv.DictReader(open("sweep.csv")))
fields = list(rows[0].keys())
if "rssw" not in fields:
    fields.append("rssw")
by = {}
for r in rows:
    by.setdefault(r["design"], []).append(r)
for d, rs in by.items():
    keep = [j for j in range(1, 7) if rs[0]["k%d" % j] == "1"]
    cons = rs[0]["cons"] == "1"
    X = [[mp.mpf(float(r["x%d" % j])) for j in keep] + ([mp.mpf(1)] if cons else []) for r in rs]
    y = mp.matrix([mp.mpf(float(r["y"])) for r in rs])
    w = [mp.mpf(1 + (i + 1) % 3) for i in range(len(rs))]

    def minimum(wt):
        if not X[0]:
            return sum(wt[i] * y[i] ** 2 for i in range(len(rs)))
        A = mp.matrix(X)
        W = mp.diag(wt)
        b = mp.lu_solve(A.T * W * A, A.T * W * y)
        e = y - A * b
        return sum(wt[i] * e[i] ** 2 for i in range(len(rs)))

    rss = minimum([mp.mpf(1)] * len(rs))
    rssw = minimum(w)
    for r in rs:
        r["rss"] = mp.nstr(rss, 17, strip_zeros=False)
        r["rssw"] = mp.nstr(rssw, 17, strip_zeros=False)
with open("sweep.csv", "w", newline="") as f:
    w = csv.DictWriter(f, fieldnames=fields, lineterminator="\n")
    w.writeheader()
    w.writerows(rows)
