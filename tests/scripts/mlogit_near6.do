* mlogit with x2 1e-6 (relative) from 10 x1, with and without a constant:
* each equation reads x2 less its part along x1, so the Hessian keeps its
* digits in that direction. Reference values: Newton's method at 50 digits
* (mpmath) on sum (xb_y - log(1 + sum_j exp(xb_j))), outcome 2 the base,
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
mlogit ym x1 x2 x3
relnear e(ll) -44.474400773481704603 1e-10 "mlogit: ll"
matrix V = e(V)
relnear sqrt(el(V,1,1)) 341454.151129273 1e-6 "mlogit: se[1:x1]"
relnear sqrt(el(V,2,2)) 34145.4169730604 1e-6 "mlogit: se[1:x2]"
relnear sqrt(el(V,3,3)) .567650772044644 1e-6 "mlogit: se[1:x3]"
relnear sqrt(el(V,5,5)) 448187.711130803 1e-6 "mlogit: se[3:x1]"
relnear sqrt(el(V,7,7)) .737498231260206 1e-6 "mlogit: se[3:x3]"

mlogit ym x1 x2 x3, noconstant
relnear e(ll) -44.925813592490222556 1e-10 "mlogit, noconstant: ll"
matrix V = e(V)
relnear sqrt(el(V,1,1)) 326140.279367172 1e-6 "mlogit, noconstant: se[1:x1]"
relnear sqrt(el(V,4,4)) 411641.136777238 1e-6 "mlogit, noconstant: se[3:x1]"
relnear sqrt(el(V,6,6)) .615630904563542 1e-6 "mlogit, noconstant: se[3:x3]"
