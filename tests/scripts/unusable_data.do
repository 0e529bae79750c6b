* Estimators and decompositions given data they cannot use refuse with a
* message instead of reporting numbers: strings where numbers are needed,
* sums that overflow, and models with no parameter left.
set obs 40
generate y = mod(_n, 2)
generate x = _n / 10 + mod(_n, 3)
generate c = 0
generate one = 1
generate zero = 0
generate str5 s = string(_n)
generate double big = 1e300 * x
generate double big2 = 1e300 * _n^2

* A string in the varlist.
capture probit y s
assert _rc == 109
capture logit y s
assert _rc == 109
capture regress y s
assert _rc == 109
capture regress s x
assert _rc == 109
capture tobit x s, ll(0)
assert _rc == 109
capture cnreg x s, censored(c)
assert _rc == 109
capture mlogit y s
assert _rc == 109
capture correlate y s
assert _rc == 109

* New variables of a string type cannot hold predictions or scores.
quietly regress y x
capture _predict str5 p
assert _rc == 109
capture confirm variable p
assert _rc == 111
matrix b = e(b)
capture matrix score str4 m = b
assert _rc == 109
generate z = sqrt(_n) + mod(_n, 5)
quietly factor y x z, factors(1)
capture score str5 f1
assert _rc == 109
capture confirm variable f1
assert _rc == 111

* Sums of squares and cross products that overflow.
capture regress y big
assert _rc == 1400
capture tobit big x, ll(0)
assert _rc == 1400
capture logit y big
assert _rc == 1400
capture probit y big
assert _rc == 1400
capture mlogit y big
assert _rc == 1400
capture ologit y big
assert _rc == 1400
capture cnreg x big, censored(c)
assert _rc == 1400
capture factor big2 x z
assert _rc == 1400
quietly matrix accum A = big2 x, noconstant
capture matrix symeigen X v = A
assert _rc == 504

* Models with no parameter left are refused before anything is printed,
* and leave no results behind.
capture logit y zero, noconstant
assert _rc == 102
capture _predict p
assert _rc == 301
capture probit y zero, noconstant
assert _rc == 102
capture mlogit y zero, noconstant
assert _rc == 102
capture oprobit one
assert _rc == 148
capture _predict p
assert _rc == 301
