* The column decision over 100,000 observations whose values repeat: sums
* of products that take a few values round alike at every addition, and
* the decision must allow for that rounding.

* Four dummies that make up the constant, one of them shifted by 1e10, over
* 100,000 observations. About the means the shifted dummy's deviations take
* two values that are not on a binary grid, so the plain running totals of
* the preparation's products lose the same bits at every addition and the
* sums of the exact combination are off by some 1e-12: the decision must
* still find the combination and set the last dummy aside, with a constant
* and with a column of ones. With seeds 1 and 2 (and 11 more of the first
* 30) the fourth dummy used to be kept, and logit then stopped with 430 or
* posted coefficients near 1e9.

* kept "fit" names: the fit keeps exactly these coefficients.
program define kept
    args fit names
    quietly `fit'
    matrix K_b = e(b)
    local got : colnames K_b
    if "`got'" != "`names'" {
        display "`fit': kept `got' where `names' is expected"
        exit 9
    }
end

* relnear a b r what: a equals b within r of b's size.
program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %20.0g `a' " where " %20.0g `b' " is expected"
        exit 9
    }
end

set memory 100m
set obs 100000
gen byte g = 0
gen double s1 = 0
gen byte d1 = 0
gen byte d2 = 0
gen byte d3 = 0
gen byte d4 = 0
gen byte one = 1
gen double x = 0
gen byte yb = 0

program define draw
    args seed
    set seed `seed'
    quietly replace g = 1 + int(4 * uniform())
    quietly replace d1 = g == 1
    quietly replace s1 = d1 + 1e10
    quietly replace d2 = g == 2
    quietly replace d3 = g == 3
    quietly replace d4 = g == 4
    quietly replace x = invnorm(uniform())
    quietly replace yb = uniform() < 1 / (1 + exp(-(x - .3 * d1 + .2 * d2)))
end

draw 1
_rmcoll s1 d2 d3 d4
assert "`r(varlist)'" == "s1 d2 d3"
_rmcoll one s1 d2 d3 d4, noconstant
assert "`r(varlist)'" == "one s1 d2 d3"
kept "logit yb x s1 d2 d3 d4" "x s1 d2 d3 _cons"
kept "probit yb x s1 d2 d3 d4" "x s1 d2 d3 _cons"

* The shift moves only the constant: the slopes are those of the unshifted
* dummy.
quietly logit yb x d1 d2 d3
local b1 = _b[d1]
local s1 = _se[d1]
local ll = e(ll)
quietly logit yb x s1 d2 d3 d4
relnear _b[s1] `b1' 1e-7 "logit b[s1]"
relnear _se[s1] `s1' 1e-7 "logit se[s1]"
relnear e(ll) `ll' 1e-12 "logit ll"

draw 2
_rmcoll s1 d2 d3 d4
assert "`r(varlist)'" == "s1 d2 d3"
kept "logit yb x s1 d2 d3 d4" "x s1 d2 d3 _cons"

* An exact pair of repeated values that are not whole: x1 takes 0 and 1e-5,
* x2 = 1000 x1 takes 0 and .01 times 1e5, over 100,000 observations.
* regress's block sums of their deviations lose the same bits at each
* addition, so the pair's remainder came out near 1.3e-7 of its length and
* x2 was kept with a standard error near 900, with a constant and without
* (seeds 6, 7, 8, 13 and 16 of the first 40). x2 is set aside.
drop _all
set obs 100000
set seed 6
gen byte d = uniform() < .25
gen double x1 = d * 1e-5
gen double x2 = 1000 * d
gen double y = 5 + d + invnorm(uniform())
quietly regress y x1 x2, noconstant
assert _se[x2] == 0 & e(df_m) == 1
quietly regress y x1 x2
assert _se[x2] == 0 & e(df_m) == 1
quietly regress y x1 x2 [fw=d+1], noconstant
assert _se[x2] == 0 & e(df_m) == 1
