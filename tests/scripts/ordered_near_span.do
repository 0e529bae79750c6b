* Ordered logit, ordered probit and mlogit with a column 2e-5 from the span
* of the others, every regressor far from zero: the column is kept (as R
* keeps it) and the fits reach the maximum with finite standard errors.
* Reference values from ordered_near_span.files/make_ord.R (R's polr and
* multinom on the same columns, centred and orthonormalised).

* relnear a b r what: a equals b within r of b's size.
program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %20.0g `a' " where " %20.0g `b' " is expected"
        exit 9
    }
end

insheet using ord300.csv, comma double clear

* polr(method="logistic"): logLik -346.5125878410, b[x1] 7027.9039,
* se[x3] 6937.0483, se[d2] 0.31284469
ologit y x1 x2 x3 d2 d3 d4
relnear e(ll) -346.5125878410 1e-10 "ologit: ll"
relnear _b[x1] 7027.9039 1e-6 "ologit: b[x1]"
relnear _se[x3] 6937.0483 1e-5 "ologit: se[x3]"
relnear _se[d2] .31284469 1e-6 "ologit: se[d2]"

* polr(method="probit"): logLik -346.7629122752, b[x1] 3934.2621,
* se[x3] 4123.3858, se[d2] 0.1851265
oprobit y x1 x2 x3 d2 d3 d4
relnear e(ll) -346.7629122752 1e-10 "oprobit: ll"
relnear _b[x1] 3934.2621 1e-6 "oprobit: b[x1]"
relnear _se[x3] 4123.3858 1e-5 "oprobit: se[x3]"
relnear _se[d2] .1851265 1e-6 "oprobit: se[d2]"

* multinom: logLik -340.7124829928
mlogit y x1 x2 x3 d2 d3 d4
relnear e(ll) -340.7124829928 1e-10 "mlogit: ll"
matrix V = e(V)
local i = 1
while `i' <= rowsof(V) {
    assert el(V,`i',`i') > 0 & el(V,`i',`i') < .
    local i = `i' + 1
}

* Without a constant, the dummies d1-d4 make it up: the same space, so
* multinom's logLik on the constant form, -340.7124829928, and ologit and
* oprobit with all four dummies beside their cut points give polr's.
mlogit y x1 x2 x3 d1 d2 d3 d4, noconstant
relnear e(ll) -340.7124829928 1e-10 "mlogit, noconstant: ll"
matrix V = e(V)
local i = 1
while `i' <= rowsof(V) {
    if el(V,`i',`i') != 0 {
        assert el(V,`i',`i') > 0 & el(V,`i',`i') < .
    }
    local i = `i' + 1
}
ologit y x1 x2 x3 d1 d2 d3 d4
relnear e(ll) -346.5125878410 1e-10 "ologit, d1-d4: ll"
oprobit y x1 x2 x3 d1 d2 d3 d4
relnear e(ll) -346.7629122752 1e-10 "oprobit, d1-d4: ll"
