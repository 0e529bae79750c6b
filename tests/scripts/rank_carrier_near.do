* Dummies that make up the constant beside a column 1e-6 of its length from
* the others' span, with regressors near 1e6 and 7e5 and analytic or
* sampling weights: without a constant every column is kept (the third
* dummy carries the constant), as with a constant the fit keeps x1-x3 and
* two dummies, and the two fits are one: the same slopes and rss.
* (A least-squares step from the sums left more than rounding of the third
* dummy near such a column, and it was taken for a column with no part
* along the constant: d1 and d3 went, or every column with [pw].)
set more off
quietly set obs 1000
gen double u1 = mod(_n*7919, 1009)/1009 - .5
gen double u2 = mod(_n*104729, 1013)/1013 - .5
gen double z = mod(_n*15485863, 1019)/1019 - .5
gen byte d1 = mod(_n, 3) == 0
gen byte d2 = mod(_n, 3) == 1
gen byte d3 = mod(_n, 3) == 2
gen double x1 = 1e6 + u1
gen double x2 = u2
gen double x3 = 0.7*u1 - 0.4*u2 + 1.5*d1 - 0.5*d2 + 1e-6*z + 7e5
gen double y = 1 + .5*u1 - u2 + 2*(x3 - 7e5) + d1 + mod(_n*31, 17)/17
gen double wa = 0.5 + mod(_n*13, 23)/9
program define same
    * same weight: the fit without a constant against the one with it
    quietly regress y x1 x2 x3 d1 d2 `0'
    local rss = e(rss)
    local b1 = _b[x1]
    local b3 = _b[x3]
    local s3 = _se[x3]
    quietly regress y x1 x2 x3 d1 d2 d3 `0', noconstant
    assert e(df_m) == 6
    assert _se[d1] > 0 & _se[d3] > 0
    assert reldif(e(rss), `rss') < 1e-9
    assert reldif(_b[x1], `b1') < 1e-7
    assert reldif(_b[x3], `b3') < 1e-7
    assert reldif(_se[x3], `s3') < 1e-7
end
same
same [aw=wa]
same [pw=wa]
