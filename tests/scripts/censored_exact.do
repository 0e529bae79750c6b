* tobit and cnreg at the exact maximum where the columns as they stand leave
* the Hessian few digits. Reference values: Newton's method on the censored
* normal likelihood at 60 digits (mpmath) from the stored doubles, the
* Python lines beside each; cnreg's log likelihood from R's survreg.

* relnear a b r what: a equals b within r of b's size.
program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %20.0g `a' " where " %20.0g `b' " is expected"
        exit 9
    }
end

* Without a constant, x2 is 1e-6 (relative) from 10 x1: the sums about zero
* decide the column's direction, and the fit reads it less its part
* along x1.
* mp: Newton on sum log phi((y-xb)/s)/s, log Phi((-0.3-xb)/s), -H^-1
insheet using near6.csv, comma double clear
tobit yt x1 x2 x3, ll(-0.3) noconstant
relnear e(ll) -51.509580859912211356 1e-10 "near6: ll"
relnear _b[x1] -46501.43733068319028 1e-6 "near6: b[x1]"
relnear _b[x2] 4650.239659976653018 1e-6 "near6: b[x2]"
relnear _se[x1] 115295.89348489228352 1e-6 "near6: se[x1]"
relnear _se[x2] 11529.592504084235775 1e-6 "near6: se[x2]"
relnear _se[x3] .14154454281329065225 1e-6 "near6: se[x3]"
relnear _b[_se] .82042518013842157884 1e-7 "near6: sigma"

* Without a constant, four dummies make it up: x3 and x5 at 1e10, x6 at
* 1e6, x4 scaled by 1e-3. The constant's form (dummies less their levels
* beside _cons) gives the same likelihood.
* mp: the same Newton on the columns x1 x3 x4 x5 x6
insheet using span_shift.csv, comma double clear
tobit yt x1 x3 x4 x5 x6, ll(-0.3) noconstant
relnear e(ll) -124.48305848113760823 1e-10 "span: ll"
relnear _b[x3] .22493592522702921223 1e-6 "span: b[x3]"
relnear _b[x4] -263.69500836597843231 1e-6 "span: b[x4]"
relnear _b[x6] .63571980608499667003 1e-6 "span: b[x6]"
relnear _se[x1] .12403270268495576656 1e-6 "span: se[x1]"
relnear _se[x3] .17840085215657816677 1e-6 "span: se[x3]"
relnear _se[x4] 305.72871329212745778 1e-6 "span: se[x4]"
relnear _se[x5] .17840067397290975703 1e-6 "span: se[x5]"
relnear _se[x6] .3267545170238744514 1e-6 "span: se[x6]"

* survreg(Surv(lo, hi, type = "interval2") ~ 0 + x1 + x3 + x4 + x5 + x6):
* logLik -114.71647006675596
cnreg ytc x1 x3 x4 x5 x6, censored(cv) noconstant
relnear e(ll) -114.71647006675596 1e-10 "span, cnreg: ll"
matrix V = e(V)
local i = 1
while `i' <= rowsof(V) {
    assert el(V,`i',`i') > 0 & el(V,`i',`i') < .
    local i = `i' + 1
}
