* After regress with a constant, _predict keeps its digits at a regressor
* far from zero: with x1 = shift + u for shifts 0, 1e6 and 1e10, xb and
* the residuals agree with R's fit on x1 - shift (regress_predict_far.files:
* make_far.R writes far.csv) to 1e-9 of their size or 1, unweighted, with
* aweights, with frequency weights and with a robust variance. Fixture 1
* has x2 1e-5 from the span of x1 and the constant (slopes near 14,000, so
* the posted constant is near -1.44e14 at 1e10); fixture 2 is plain
* normals, where stdp, hat and rstandard agree with R's to 1e-9 too (hat
* and stdp relative to themselves) wherever _predict gives them.

* near what got want scale: got agrees with want to 1e-9 of the larger of
* |want| and scale in every observation where want is given.
program define near
    args what got want scale
    tempvar r
    quietly gen double `r' = abs(`got' - `want') / max(abs(`want'), `scale') if `want' < .
    quietly count if `want' < . & `got' >= .
    local lost = r(N)
    quietly summarize `r'
    if !(r(N) == 0 | (r(max) <= 1e-9 & `lost' == 0)) {
        display "`what': off by " r(max) " (" `lost' " missing)"
        exit 9
    }
end

insheet using far.csv, comma double clear
local f = 0
while `f' < 2 {
    local f = `f' + 1
    local c = 0
    while `c' < 4 {
        local c = `c' + 1
        local wt = cond(`c' == 2, "[aw=w]", cond(`c' == 3, "[fw=w]", ""))
        local opt = cond(`c' == 4, "robust", "")
        local k = 0
        while `k' < 3 {
            local k = `k' + 1
            local s = cond(`k' == 1, 0, cond(`k' == 2, 1e6, 1e10))
            preserve
            quietly keep if fix == `f' & case == `c' & shift == `s'
            gen double x1 = `s' + u
            quietly regress y x1 x2 `wt', `opt'
            local tag "fixture `f' case `c' shift `s'"
            _predict double p_xb, xb
            near "`tag' xb" p_xb xb 1
            _predict double p_e, resid
            near "`tag' resid" p_e e 1
            _predict double p_se, stdp
            near "`tag' stdp" p_se stdp 0
            if `c' != 4 {
                _predict double p_h, hat
                near "`tag' hat" p_h hat 0
            }
            if `c' == 1 | `c' == 3 {
                _predict double p_rs, rstandard
                near "`tag' rstandard" p_rs rstd 1
            }
            restore
        }
    }
}
