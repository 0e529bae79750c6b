* mlogit refuses an outcome that the regressors set apart and so has no
* finite maximum, and fits as before where a maximum exists. iris.csv is
* R's iris: sl sw pl pw the sepal and petal lengths and widths, sp the
* species 1 (setosa), 2, 3.

insheet using iris.csv, clear double

* Sepal length and width together (neither alone) set setosa apart: the
* fit is refused with the outcome named, whatever the base.
capture noisily mlogit sp sl sw, basecategory(1)
assert _rc == 2000
capture noisily mlogit sp sl sw, basecategory(2)
assert _rc == 2000
capture noisily mlogit sp sl sw, basecategory(3)
assert _rc == 2000
* A failed fit leaves no results.
capture mlogit
assert _rc == 301

* Sepal width alone leaves every outcome overlapping the others: a finite
* maximum, found as multinom(factor(sp) ~ sw) finds it (R 4, nnet):
* logLik -126.268479404, b 18.85837257 -6.118940938 (outcome 2),
* 12.99728026 -4.079084485 (outcome 3); se 3.06428251 .99122259,
* 2.68830946 .84355720.
mlogit sp sw, basecategory(1)
assert abs(e(ll) - (-126.268479404)) < 1e-6
assert abs([2]_b[_cons] - 18.85837257) < 1e-4
assert abs([2]_b[sw] - (-6.118940938)) < 1e-4
assert abs([3]_b[_cons] - 12.99728026) < 1e-4
assert abs([3]_b[sw] - (-4.079084485)) < 1e-4
assert abs([2]_se[sw] - .99122259) < 1e-4
assert abs([3]_se[_cons] - 2.68830946) < 1e-4

* Outcome 3 is never taken where d is 1 and meets the others only at d == 0:
* the likelihood rises without end along [3]d (or along both other
* equations' d when 3 is the base), so no fit has a maximum: each base
* names the regressor and ends with "convergence not achieved". One
* observation of outcome 3 at d == 1 gives a finite maximum again.
drop _all
quietly set obs 60
gen double x = mod(_n*7, 11)/10 - .5
gen d = mod(_n, 3) == 0
gen y = 1 + mod(_n*5 + int(_n/7), 3)
replace y = 1 if d == 1 & y == 3
local base = 1
while `base' <= 3 {
    capture noisily mlogit y x d, basecategory(`base')
    assert _rc == 430
    local base = `base' + 1
}
capture mlogit
assert _rc == 301
replace y = 3 in 3
mlogit y x d
assert e(N) == 60 & e(ll) < 0 & [3]_se[d] < 10

* Without a constant an outcome that one regressor sets apart is separated
* only where the split lies at 0: x from 1 to 2 with outcome 3 above 1.85
* has a finite maximum, as multinom(factor(y) ~ 0 + x + z) finds it (R 4,
* nnet): logLik -62.524454840647948, base 1: 2:x 0.2168101 (se 0.3562120),
* 3:x 0.3285692; here with base 2, [1]x = -0.2168101 and [3]x = 0.1117591.
drop _all
quietly set obs 60
gen double x = 1 + mod(_n*7, 11)/10
gen y = 1 + mod(_n, 2)
replace y = 3 if x > 1.85
gen double z = mod(_n*3, 7)/7
mlogit y x z, noconstant
assert reldif(e(ll), -62.524454840647948) < 1e-9
assert abs([1]_b[x] - (-.2168101)) < 1e-6 & abs([1]_se[x] - .3562120) < 1e-6
assert abs([3]_b[x] - .1117591) < 1e-6
* The same split moved to 0 separates outcome 3 again.
replace x = x - 1.85
capture noisily mlogit y x z, noconstant
assert _rc == 2000
