* xtrenorm: the random-effects quadrature command, its options, refusals and saved results
* Two panels of two: the linear model has a closed-form maximum, the mean
* 4, between-panel variance 3 and within-panel variance 2.
input id y x
1 1 0
1 3 1
2 5 1
2 7 0
end
gen one = 1
matrix b0 = (3, 1, 1)
_XTRENORM y, i(id) w(one) b(b0) regress nolog
assert reldif(_b[_cons], 4) < 1e-6
assert reldif(abs(_b[_lnsigu]), sqrt(3)) < 1e-5
assert reldif(abs(_b[_lnsige]), sqrt(2)) < 1e-5
assert reldif(e(ll), -8.448343) < 1e-6
assert "`e(cmd)'" == "xtreg"
assert "`e(depvar)'" == "y"
assert e(N) == 4 & e(df_m) == 0 & e(chi2) == 0
assert "`e(chi2type)'" == "Wald"
assert e(N_cd) == .
matrix V = e(V)
assert rowsof(V) == 3
* A negative deviation gives the same likelihood as its absolute value.
matrix b0 = (4, -1.7320508, -1.4142136)
_XTRENORM y, i(id) w(one) b(b0) regress nolog iterate(0)
assert reldif(e(ll), -8.448343) < 1e-6

* With ll_0 the model test is the likelihood ratio; df_m still counts the covariates.
matrix b0 = (0.5, 3, 1, 1)
_XTRENORM y x, i(id) w(one) b(b0) regress nolog ll_0(-10)
assert "`e(chi2type)'" == "LR"
assert reldif(e(chi2), 2 * (e(ll) + 10)) < 1e-12
assert e(df_m) == 1 & e(ll_0) == -10
assert abs(_b[x]) < 1e-6

* noconstant: no _cons, and one observation fewer is needed.
matrix b0 = (1, 1, 1)
_XTRENORM y x in 1/2, i(id) w(one) b(b0) regress nocons nolog iterate(3)
matrix b = e(b)
assert colsof(b) == 3
capture display _b[_cons]
assert _rc != 0

* The sample is the in-range, missing values and all.
_XTRENORM y in 2/4, i(id) w(one) b(b0) regress nolog
assert e(N) == 3
count if e(sample)
assert r(N) == 3
assert e(sample) == (_n >= 2) in 1/4

* Refusals.
_XTRENORM
capture _XTRENORM, probit
assert _rc == 198
capture _XTRENORM y, i(id) w(one) b(b0) probit logit
assert _rc == 198
capture _XTRENORM y, i(id) w(one) b(b0)
assert _rc == 197
capture _XTRENORM y, w(one) b(b0) probit
assert _rc == 101
capture _XTRENORM y, i(id one) w(one) b(b0) probit
assert _rc == 101
capture _XTRENORM y, i(id) b(b0) probit
assert _rc == 101
capture _XTRENORM y, i(id) w(one) probit
assert _rc == 110
capture _XTRENORM y x, i(id) w(one) b(b0) intreg
assert _rc == 101
capture _XTRENORM y, i(id) w(one) b(b0) probit quad(0)
assert _rc == 198
capture _XTRENORM y if x, i(id) w(one) b(b0) probit
assert _rc != 0
capture _XTRENORM y, i(id) w(one) b(b0) probit bogus
assert _rc == 198
sort id
capture by id: _XTRENORM y, i(id) w(one) b(b0) probit
assert _rc == 190
* The starting vector must have exactly one column per coefficient.
matrix b0 = (0, 0)
capture _XTRENORM y x, i(id) w(one) b(b0) probit nolog
assert _rc == 198
matrix b0 = (0, 0, 0, 0)
capture _XTRENORM y x, i(id) w(one) b(b0) probit nolog
assert _rc == 198
capture _XTRENORM y x, i(id) w(one) b(nosuch) probit nolog
assert _rc == 198
* The observation-error deviation may not start at 0.
matrix b0 = (3, 1, 0)
capture _XTRENORM y, i(id) w(one) b(b0) regress nolog
assert _rc == 198
* Too few observations for the coefficients: reported, and 2000.
matrix b0 = (0, 0, 0)
capture _XTRENORM y x in 1/1, i(id) w(one) b(b0) probit nolog
assert _rc == 2000
* A failed run leaves no results behind.
assert "`e(cmd)'" == ""

* Interval data: an interval whose upper bound lies below its lower one is refused.
gen lo = y
gen hi = y + 1
gen cens = 4
replace hi = y - 1 in 3
matrix b0 = (4, 1, 1)
capture _XTRENORM lo hi, i(id) w(one) b(b0) intreg cvar(cens) nolog
assert _rc == 459
* The bounds are only compared where both are used.
replace cens = 1 in 3
_XTRENORM lo hi, i(id) w(one) b(b0) intreg cvar(cens) nolog
assert "`e(cmd)'" == "xtintreg" & "`e(depvar)'" == "lo"

* The quadrature rule is right for every number of points the option takes:
* a panel probit with a moderate panel effect needs few points, and rules
* of 150 to 1000 points give the same likelihood.
drop _all
set obs 500
set seed 5
gen int pid = 1 + int((_n - 1)/5)
gen double x1 = invnorm(uniform())
gen double u = invnorm(uniform())
replace u = u[_n - 1] if pid == pid[_n - 1]
gen byte y = x1 + u + invnorm(uniform()) > 0
gen double one = 1
matrix b0 = (0, 0, 0.5)
_XTRENORM y x1, i(pid) w(one) b(b0) probit quad(150) nolog
local ll150 = e(ll)
_XTRENORM y x1, i(pid) w(one) b(b0) probit quad(200) nolog
assert reldif(e(ll), `ll150') < 1e-9
_XTRENORM y x1, i(pid) w(one) b(b0) probit quad(1000) nolog
assert reldif(e(ll), `ll150') < 1e-9

* iterate(0) from a saddle (_lnsigu = 0 in the linear model, where the
* likelihood curves up): the start is posted, with its log likelihood, the
* note and no variance.
gen double yc = x1 + u + invnorm(uniform())
matrix b0 = (1, 0, 0, 1)
_XTRENORM yc x1, i(pid) w(one) b(b0) regress nolog iterate(0)
matrix b = e(b)
assert b[1,1] == 1 & b[1,2] == 0 & b[1,3] == 0 & b[1,4] == 1
matrix V = e(V)
assert V[1,1] == 0 & V[3,3] == 0
local ll0 = e(ll)
_XTRENORM yc x1, i(pid) w(one) b(b0) regress nolog iterate(1)
assert e(ll) > `ll0'
