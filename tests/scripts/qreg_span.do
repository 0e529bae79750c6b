* _qreg where the regressors make up the constant, and on data with ties.
*
* span.csv: 80 observations, a10 and b10 near 1e10 beside four group
* dummies gd1-gd4 that span the constant, weights w. From R's quantreg,
* on a10 - 1e10 and b10 - 1e10 (exact differences, so the same span):
*   d <- read.csv("span.csv"); d$ua <- d$a10 - 1e10; d$vb <- d$b10 - 1e10
*   f <- rq(y ~ ua + vb + gd1 + gd2 + gd3 + gd4 - 1, tau = q, data = d[, weights = w])
*   coef(f)[1:2]; 2 * sum([d$w *] resid(f) * (q - (resid(f) < 0)))
* sum_adev is the minimum itself, to 1e-12. The exact minima below (R's
* agree to 12 digits) are the objective, in rationals on the stored
* doubles, of the vertex whose basis passes an exact optimality check:
*   Python, fractions.Fraction: b solves x_i'b = y_i on the K basis rows;
*   the sign-weighted sum g of the other rows is -sum_B u_i w_i x_i with
*   every u_i in [2(q - 1), 2q]; F = sum of w(sign r_i) w_i r_i.
* The coefficients near 1e10, rounded to doubles, miss it on the raw
* columns by up to 2e-7 of it: a double cannot hold that vertex there.
insheet using span.csv, comma double
program define spanfit
    args q b1 b2 adev regs wgt
    quietly _qreg y `regs' `wgt', noconstant quantile(`q')
    assert r(convcode) == 1
    assert reldif(_b[a10], `b1') < 1e-9 & reldif(_b[b10], `b2') < 1e-9
    assert reldif(r(sum_adev), `adev') < 1e-12
end
spanfit .5 3.2579017111750037 -0.73724791115127775 175.15480386834252897 "a10 b10 gd1-gd4"
spanfit .25 3.4207540838368202 -0.67158618705510154 145.14354403038796207 "a10 b10 gd1-gd4"
spanfit .5 3.5640577467655614 -0.67651900567083223 343.32119402161315487 "a10 b10 gd1-gd4" [aw=w]
spanfit .25 3.3597451959841536 -0.66188729542345726 293.13192971728130140 "gd4 gd3 gd2 gd1 b10 a10" [aw=w]
* _predict after it reads the fit's own terms: xb25 is x_i'b of that exact
* vertex (basis rows 14, 20, 40, 54, 55, 66), rounded once. The dummies'
* coefficients carry -2.7e10 and cancel the regressors' means.
_predict double xb
gen double dxb = reldif(xb, xb25)
summarize dxb
assert r(N) == 80 & r(max) < 1e-11
drop xb dxb
* ties.csv: 47 observations of integers (y, x, dummies g1-g3, counts w), so
* that vertices hold more zero residuals than coefficients and steps of
* length 0 lead on to the minimum. The same minimum with a constant:
*   d <- read.csv("ties.csv")
*   f <- rq(y ~ x + g1 + g2 + g3 - 1, tau = .75, data = d, weights = w)
*   2 * sum(d$w * resid(f) * (.75 - (resid(f) < 0)))           # 69.5
*   the same for rq(y ~ x + g1 + g2, ...)                         # 69.5
insheet using ties.csv, comma double clear
quietly _qreg y x g1 g2 g3 [fw=w], noconstant quantile(.75)
assert r(convcode) == 1 & reldif(r(sum_adev), 69.5) < 1e-12
quietly _qreg y x g1 g2 [fw=w], quantile(.75)
assert r(convcode) == 1 & reldif(r(sum_adev), 69.5) < 1e-12
