#!/usr/bin/python3
"""Writes weighted_near.csv: three sets of 200 observations where x3 lies
1e-5 of its spread from the span of the others, with analytic (wa) and
frequency (wf) weights and 25 clusters g.
Set 1 (fitted with a constant): x1 is 1e10 plus a normal, x3 about 1e6.
Set 2 (fitted without one; nothing there makes up the constant): x1 and x2
of means 3 and -2.
Set 3 (fitted without a constant; the dummies d1-d3 of a factor make it
up): x1 is 1e10 plus a normal, x3 near 7e9 and 1e-5 from the span of x1,
x2 and the dummies.
Set 4 (fitted without a constant; the dummies make it up) as set 3 but
unshifted and with x3 1e-6 from the span: the dummies' variances are what
is left of the slopes' variances, 1/(1-R^2) near 1e12 times larger,
along the constant's combination.
Set 5 (fitted without a constant; the dummies make it up), 5000
observations: x1 at 1e10, x3 near 7e9 and 1e-6 from the span, where the
constant's combination of the dummies, taken from sums, is 1 only to its
last place."""
import random
rng = random.Random(1807)
with open("weighted_near.csv", "w") as f:
    f.write("set,y,x1,x2,x3,d1,d2,d3,wa,wf,g\n")
    for s in (1, 2):
        for _ in range(200):
            u1, x2, z, e = (rng.gauss(0, 1) for _ in range(4))
            if s == 1:
                x1 = 1e10 + u1
                x3 = 1e6 + 0.7 * u1 - 0.4 * x2 + 1e-5 * z
            else:
                u1 += 3
                x2 -= 2
                x1 = u1
                x3 = 0.7 * u1 - 0.4 * x2 + 1e-5 * z
            y = 1 + 0.5 * u1 - x2 + 2 * (x3 - (1e6 if s == 1 else 0)) + e * (1 + abs(u1))
            wa, wf, g = rng.uniform(0.5, 3), rng.randint(1, 4), rng.randint(1, 25)
            f.write("%d,%.17g,%.17g,%.17g,%.17g,0,0,0,%.17g,%d,%d\n" % (s, y, x1, x2, x3, wa, wf, g))
    # Sets 3-5: x1 at shift plus a normal, x3 near 0.7 shift and eps from
    # the span of x1, x2 and the dummies of a factor of three levels.
    for s, n, shift, eps in ((3, 200, 1e10, 1e-5), (4, 200, 0.0, 1e-6), (5, 5000, 1e10, 1e-6)):
        for _ in range(n):
            u1, x2, z, e = (rng.gauss(0, 1) for _ in range(4))
            c = rng.randint(1, 3)
            d = [int(c == j) for j in (1, 2, 3)]
            x1 = shift + u1
            x3 = 0.7 * shift + 0.7 * u1 - 0.4 * x2 + 1.5 * d[0] - 0.5 * d[1] + eps * z
            y = 1 + 0.5 * u1 - x2 + 2 * (x3 - 0.7 * shift) + d[0] + e * (1 + abs(u1))
            wa, wf, g = rng.uniform(0.5, 3), rng.randint(1, 4), rng.randint(1, 25)
            f.write("%d,%.17g,%.17g,%.17g,%.17g,%d,%d,%d,%.17g,%d,%d\n" % (s, y, x1, x2, x3, d[0], d[1], d[2], wa, wf, g))
