* Ordered logit and probit with x2 1e-6 (relative) from 10 x1: the fit
* reads x2 less its part along x1, so the Hessian keeps its digits in that
* direction. Reference values: Newton's method at 50 digits (mpmath) on the
* likelihood of the stored doubles, sum log(F(c_j - xb) - F(c_(j-1) - xb)),
* with the variance -H^-1 of its Hessian at the maximum.

* relnear a b r what: a equals b within r of b's size.
program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %20.0g `a' " where " %20.0g `b' " is expected"
        exit 9
    }
end

insheet using near6.csv, comma double clear
* mp (F logistic): ll -43.289847664160773693
ologit yo x1 x2 x3
relnear e(ll) -43.289847664160773693 1e-10 "ologit: ll"
relnear _b[x1] -209577.88853541 1e-6 "ologit: b[x1]"
relnear _se[x1] 270905.207504063 1e-6 "ologit: se[x1]"
relnear _se[x2] 27090.52919411 1e-6 "ologit: se[x2]"
relnear _se[x3] .412389294197016 1e-6 "ologit: se[x3]"
relnear _se[_cut1] .420255544660906 1e-6 "ologit: se[_cut1]"

* mp (F normal): ll -42.809000033834926921
oprobit yo x1 x2 x3
relnear e(ll) -42.809000033834926921 1e-10 "oprobit: ll"
relnear _b[x1] -130164.477603235 1e-6 "oprobit: b[x1]"
relnear _se[x1] 162088.025459078 1e-6 "oprobit: se[x1]"
relnear _se[x2] 16208.8070351357 1e-6 "oprobit: se[x2]"
relnear _se[x3] .232038433519709 1e-6 "oprobit: se[x3]"
