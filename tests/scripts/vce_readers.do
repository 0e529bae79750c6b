* The variance of linear results as every reader sees it: the stored inverse
* cross products times the residual mean square
drop _all
set obs 5
gen x = _n
gen y = 2*x + mod(_n,2)
quietly regress y x
* (X'X)^-1 = (.1, -.3 \ -.3, 1.1) and the mean square .4: R's vcov(lm(y ~ x))
local v11 .04
local v21 -.12
local v22 .44
matrix V = e(V)
assert reldif(V[1,1], `v11') < 1e-12 & reldif(V[2,1], `v21') < 1e-12 & reldif(V[2,2], `v22') < 1e-12
local names : colfullnames V
assert "`names'" == "x _cons"
matrix G = get(VCE)
assert mreldif(G, V) < 1e-15
assert reldif(_se[x]^2, `v11') < 1e-12 & reldif(_se[_cons]^2, `v22') < 1e-12
* test: F = b^2 / Var = 4 / .04
test x
assert reldif(r(F), 100) < 1e-12
correlate, _coef covariance
assert reldif(r(Var_1), `v11') < 1e-12 & reldif(r(cov_12), `v21') < 1e-12 & reldif(r(Var_2), `v22') < 1e-12
* the standard error of the prediction at x = 1: sqrt(.04 - 2*.12 + .44)
_predict double s, stdp
assert reldif(s[1], sqrt(.24)) < 1e-12
* mse1 posts the mean square 1: the stored matrix as it is
quietly regress y x, mse1
matrix V = e(V)
assert reldif(V[1,1], .1) < 1e-12 & reldif(V[2,2], 1.1) < 1e-12
