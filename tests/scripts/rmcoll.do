* _rmcoll: collinear variables leave the list with a note; of x and 2x the
* one listed first is kept (R: lm(y ~ x + I(2*x)) gives NA for 2x)
set obs 10
gen x1 = _n
gen x2 = mod(_n, 3)
gen x3 = x1 + x2
_rmcoll x1 x2 x3
assert "`r(varlist)'" == "x1 x2" & "$S_1" == "x1 x2"
gen x = _n * _n
gen x2b = 2 * x
_rmcoll x x2b
assert "`r(varlist)'" == "x"
_rmcoll x1 x2
assert "`r(varlist)'" == "x1 x2"
* a constant variable goes with the constant, stays without it
gen c = 1
_rmcoll x1 c
assert "`r(varlist)'" == "x1"
_rmcoll x1 c, noconstant
assert "`r(varlist)'" == "x1 c"
* weights, samples and options
_rmcoll x1 x2 x3 [aw=x1] if x1 > 2
assert "`r(varlist)'" == "x1 x2"
capture _rmcoll x1 [fw=1.5]
assert _rc == 401
replace x1 = . in 1
capture _rmcoll x1 [fw=1.5] in 1
assert _rc == 401
capture _rmcoll x1 in 2
assert _rc == 2000
capture _rmcoll x1 if x1 > 100
assert _rc == 2000
capture _rmcoll x1, robust
assert _rc == 198
_rmcoll
assert "$S_1" == ""
