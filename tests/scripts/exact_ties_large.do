* One tied group far larger than the double range of its subset sums:
* 700 of 1200 subjects fail together, x = 1 for every third subject.
* choose(1200, 700) is about exp(811), so the sum over the 700-subsets of the
* risk scores must be formed on a scale; cox's exact partial likelihood and
* clogit with the 1200 as one matched set share that likelihood.
* Reference values (Python, exact sum over the number j of x = 1 failures):
*   lc = lambda n, k: lgamma(n+1) - lgamma(k+1) - lgamma(n-k+1)
*   ll(b) = 233 b - logsumexp_j(lc(400, j) + lc(800, 700 - j) + b j), j = 300 .. 400
*   Newton to convergence: b = -0.005137840818594292, se = 0.12414242977634442,
*   ll = -811.2741022406894, ll(0) = -lc(1200, 700) = -811.2749585879687
drop _all
set obs 1200
gen t = cond(_n <= 700, 1, 2)
gen d = _n <= 700
gen x = mod(_n, 3) == 0
gen g = 1
quietly cox t x, dead(d) exactp
assert reldif(e(ll_0), -811.2749585879687) < 1e-12
assert reldif(e(ll), -811.2741022406894) < 1e-10
assert abs(_b[x] - (-0.005137840818594292)) < 1e-7
assert reldif(_se[x], 0.12414242977634442) < 1e-6
quietly clogit d x, group(g)
assert reldif(e(ll), -811.2741022406894) < 1e-10
assert abs(_b[x] - (-0.005137840818594292)) < 1e-7
assert reldif(_se[x], 0.12414242977634442) < 1e-6
