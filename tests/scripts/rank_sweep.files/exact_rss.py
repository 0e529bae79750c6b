# Replaces the rss column of sweep.csv by the least-squares minimum on R's
# kept columns taken at 60 digits (mpmath), from the values as doubles (as
# R and the program hold them): where a column near 1e8 lies near the
# others' span, lm's own rss carries up to about 1e-6 of rounding.
import csv
import mpmath as mp

mp.mp.dps = 60
rows = list(csv.DictReader(open("sweep.csv")))
fields = list(rows[0].keys())
by = {}
for r in rows:
    by.setdefault(r["design"], []).append(r)
for d, rs in by.items():
    keep = [j for j in range(1, 7) if rs[0]["k%d" % j] == "1"]
    cons = rs[0]["cons"] == "1"
    X = [[mp.mpf(float(r["x%d" % j])) for j in keep] + ([mp.mpf(1)] if cons else []) for r in rs]
    y = mp.matrix([mp.mpf(float(r["y"])) for r in rs])
    if X[0]:
        A = mp.matrix(X)
        b = mp.lu_solve(A.T * A, A.T * y)
        e = y - A * b
    else:
        e = y
    rss = sum(v ** 2 for v in e)
    for r in rs:
        r["rss"] = mp.nstr(rss, 17, strip_zeros=False)
with open("sweep.csv", "w", newline="") as f:
    w = csv.DictWriter(f, fieldnames=fields, lineterminator="\n")
    w.writeheader()
    w.writerows(rows)
