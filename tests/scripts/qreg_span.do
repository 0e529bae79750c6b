* _qreg where the regressors make up the constant, and on data with ties.
*
* span.csv: 80 observations, a10 and b10 near 1e10 beside four group
* dummies gd1-gd4 that span the constant, weights w. From R's quantreg,
* on a10 - 1e10 and b10 - 1e10 (exact differences, so the same span):
*   d <- read.csv("span.csv"); d$ua <- d$a10 - 1e10; d$vb <- d$b10 - 1e10
*   f <- rq(y ~ ua + vb + gd1 + gd2 + gd3 + gd4 - 1, tau = q, data = d[, weights = w])
*   coef(f)[1:2]; 2 * sum([d$w *] resid(f) * (q - (resid(f) < 0)))
* sum_adev is the objective of the coefficients posted: never below R's
* minimum, and above it by no more than rounding b near 1e10 leaves.
insheet using span.csv, comma double
program define spanfit
    args q b1 b2 adev regs wgt
    quietly _qreg y `regs' `wgt', noconstant quantile(`q')
    assert r(convcode) == 1
    assert reldif(_b[a10], `b1') < 1e-9 & reldif(_b[b10], `b2') < 1e-9
    assert r(sum_adev) >= `adev' * (1 - 1e-15) & reldif(r(sum_adev), `adev') < 1e-6
end
spanfit .5 3.2579017111750037 -0.73724791115127775 175.154803868343 "a10 b10 gd1-gd4"
spanfit .25 3.4207540838368202 -0.67158618705510154 145.143544030388 "a10 b10 gd1-gd4"
spanfit .5 3.5640577467655614 -0.67651900567083223 343.321194021613 "a10 b10 gd1-gd4" [aw=w]
spanfit .25 3.3597451959841536 -0.66188729542345726 293.131929717281 "gd4 gd3 gd2 gd1 b10 a10" [aw=w]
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
