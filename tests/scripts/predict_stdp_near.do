* _predict stdp after logit, probit and tobit with a column near the span
* of the others (x4, 1e-6 from x1, x2, x3 and the constant), with and
* without [fw], on the columns as stored and shifted by 1e8: within 1e-8 of
* the standard errors at the likelihood's maximum taken at 90 digits
* (columns e_<fit><f><shift> of near6.csv, predict_stdp_near.files/make_near6.py).
* The variance posted in the data's terms no longer holds that direction's
* digits (formed from it, stdp is some 1e-5 off). A column of ones in place
* of the constant is the same model: the same values.

* stdp exact what: _predict stdp after the fit just run, against the
* exact values: the largest relative difference over the observations.
program define stdp
    args exact what
    tempvar sp d
    _predict double `sp', stdp
    quietly gen double `d' = abs(`sp' - `exact') / `exact'
    quietly summarize `d'
    if !(r(N) == 60 & r(max) <= 1e-8) {
        display "`what': stdp off by " %9.2e r(max) " over " r(N) " observations"
        exit 9
    }
end

insheet using near6.csv, comma double clear
gen double one = 1
local k 1
while `k' <= 2 {
    local s : word `k' of 0 8
    local shift : word `k' of 0 1e8
    gen double z1 = x1 + `shift'
    gen double z2 = x2 + `shift'
    gen double z3 = x3 + `shift'
    gen double z4 = x4 + `shift'
    quietly logit yb z1 z2 z3 z4
    stdp e_l`s' "logit, shift `shift'"
    quietly logit yb z1 z2 z3 z4 [fw=w]
    stdp e_lf`s' "logit [fw], shift `shift'"
    quietly logit yb z1 z2 z3 z4 one, noconstant
    stdp e_l`s' "logit with a column of ones, shift `shift'"
    quietly probit yb z1 z2 z3 z4
    stdp e_p`s' "probit, shift `shift'"
    quietly probit yb z1 z2 z3 z4 [fw=w]
    stdp e_pf`s' "probit [fw], shift `shift'"
    quietly probit yb z1 z2 z3 z4 one [fw=w], noconstant
    stdp e_pf`s' "probit [fw] with a column of ones, shift `shift'"
    quietly tobit yt z1 z2 z3 z4, ll(0.5)
    stdp e_t`s' "tobit, shift `shift'"
    quietly tobit yt z1 z2 z3 z4 [fw=w], ll(0.5)
    stdp e_tf`s' "tobit [fw], shift `shift'"
    quietly tobit yt z1 z2 z3 z4 one, ll(0.5) noconstant
    stdp e_t`s' "tobit with a column of ones, shift `shift'"
    drop z1 z2 z3 z4
    local k = `k' + 1
}
