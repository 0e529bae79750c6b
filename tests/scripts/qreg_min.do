* _qreg reaches the minimum with a column shifted to 1e10 beside a constant,
* and posts it as r(sum_adev).
*
* ratio.csv: 60 observations; x2 = 1.5e-3 x1 + 1e10 as doubles hold it, so
* that rounding at 1e10 leaves x2 about 1e-3 of its spread off the span of
* x1 and the constant (kept, as R keeps it); w are counts 1 to 3.
* shift.csv: 60 observations; x3 = x1 + 1e-4 of its spread, + 1e10.
* The minima are exact: the objective, in rationals on the stored doubles,
* of the vertex whose basis passes an exact optimality check (Python,
* fractions.Fraction: b solves x_i'b = y_i on the K basis rows; the
* sign-weighted sum of the other rows is -sum_B u_i w_i x_i with every u_i
* in [2(q - 1), 2q]; F = sum of w(sign r_i) w_i r_i). R agrees to 12 digits:
*   d <- read.csv("ratio.csv"); X <- scale(as.matrix(d[, 2:4]), scale = FALSE)
*   f <- rq(d$y ~ X, tau = q[, weights = d$w]); sum([d$w *] abs(resid(f)))
program define minfit
    args adev line
    quietly _qreg `line'
    assert r(convcode) == 1
    assert reldif(r(sum_adev), `adev') < 1e-12
end
insheet using ratio.csv, comma double
minfit 50.913844251260477140 "y x1 x2 x3"
minfit 38.205774459543187178 "y x1 x2 x3, quantile(.25)"
minfit 100.16123506179627241 "y x1 x2 x3 [fw=w]"
minfit 80.240475839191821884 "y x1 x2 x3 [aw=w], quantile(.75)"
* At that vertex (basis rows 18, 40, 41, 54, passing the same check) the
* coefficients are the exact ones rounded once, and _predict gives the
* vertex's fitted values: xb75 is x_i'b of the exact b, rounded once. Near
* 1e10 the posted b (a constant of -7e15, held to 1) cannot give them.
quietly _qreg y x1 x2 x3 [aw=w], quantile(.75)
assert reldif(_b[x1], -1070.7384153256821) < 1e-15 & reldif(_b[x2], 713816.965506337) < 1e-15
assert reldif(_b[x3], 0.097445503238926812) < 1e-15 & reldif(_b[_cons], -7138169655063364) < 1e-15
_predict double xb
_predict double e, resid
gen double dxb = reldif(xb, xb75)
gen double de = reldif(e, y - xb75)
summarize dxb
assert r(N) == 60 & r(max) < 1e-11
summarize de
assert r(max) < 1e-11
insheet using shift.csv, comma double clear
minfit 41.080781141772138180 "y x1 x3"
