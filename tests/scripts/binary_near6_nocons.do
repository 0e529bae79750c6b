* probit without a constant, x2 1e-6 (relative) from 10 x1: the sums about
* zero find the column near the span of x1 and the fit reads it less its
* part along x1, so the Hessian and the sandwich keep their digits.
* Reference values: Newton's method at 50 digits (mpmath) on
* sum log Phi(q xb), q = 2yb - 1; V = -H^-1, and the robust
* V = H^-1 (sum s s') H^-1 n/(n-1) from the scores s at the maximum.

* relnear a b r what: a equals b within r of b's size.
program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %20.0g `a' " where " %20.0g `b' " is expected"
        exit 9
    }
end

insheet using near6.csv, comma double clear
probit yb x1 x2 x3, noconstant
relnear e(ll) -31.356108348504588727 1e-10 "probit: ll"
relnear _b[x1] 16247.104117911494678 1e-6 "probit: b[x1]"
relnear _se[x1] 171295.89687403185625 1e-6 "probit: se[x1]"
relnear _se[x2] 17129.592135008202561 1e-6 "probit: se[x2]"
relnear _se[x3] .230377460453185721 1e-6 "probit: se[x3]"

probit yb x1 x2 x3, noconstant robust
relnear _se[x1] 174739.46382726694969 1e-6 "probit, robust: se[x1]"
relnear _se[x2] 17473.949287939005574 1e-6 "probit, robust: se[x2]"
relnear _se[x3] .20780744169033934407 1e-6 "probit, robust: se[x3]"
