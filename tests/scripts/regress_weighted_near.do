* Weighted robust regress where a kept regressor lies near the span of the
* others: the model F and `test` read the sums and the meat kept as pairs
* under analytic, probability and frequency weights. x3 is 1e-5 of its
* spread from the span of the others (1/(1-R^2) near 1e10): a Wald F read
* from the posted sandwich in doubles loses that times the unit roundoff,
* and its inverse that again. Set 1 is fitted with a constant, x1 at 1e10;
* set 2 without one, where nothing makes up the constant; set 3 without one,
* where the dummies d1-d3 make it up and x1 and x3 lie near 1e10 (also
* without weights): the posted dummies' coefficients carry x1's and x3's
* size, and a test of every coefficient read from the posted sandwich
* dropped constraints. Expected values
* are exact on the doubles as stored (regress_weighted_near.files/
* exact_weighted_near.py, rational arithmetic; the data from
* make_weighted_near.py).
program define relnear
    args a b what
    if !(abs(`a' - `b') <= 1e-9 * abs(`b')) {
        display "`what': " %21.0g `a' " where " %21.0g `b' " is expected"
        exit 9
    }
end

* wtests set weight vce F_all F_x1x3: after regress y on x1 x2 x3 (set 3:
* and d1-d3) with the weight (wa for aw and pw, wf for fw, none without)
* and the variance, the model F, `test` of every slope (every coefficient
* without a constant) and of x1 and x3.
program define wtests
    args set wt vce all x1x3
    preserve
    quietly keep if set == `set'
    local xs = cond(`set' == 3, "x1 x2 x3 d1 d2 d3", "x1 x2 x3")
    local nx = cond(`set' == 3, 6, 3)
    local w = cond("`wt'" == "none", "", cond("`wt'" == "fw", "[fw=wf]", "[`wt'=wa]"))
    local nocons = cond(`set' > 1, "noconstant", "")
    quietly regress y `xs' `w', `vce' `nocons'
    assert e(df_m) == `nx'
    relnear e(F) `all' "set `set' `wt' `vce': model F"
    quietly test `xs'
    assert r(df) == `nx'
    relnear r(F) `all' "set `set' `wt' `vce': test of all"
    quietly test x1 x3
    assert r(df) == 2
    relnear r(F) `x1x3' "set `set' `wt' `vce': test x1 x3"
    restore
end

insheet using weighted_near.csv, comma double clear
* exact_weighted_near.py: set, weight, vce, F of all, F of x1 and x3
* 1 aw robust 82.608817227674905 62.154024886444162
wtests 1 aw robust 82.608817227674905 62.154024886444162
* 1 pw cluster 95.455735746784313 52.042086409831995
wtests 1 pw cluster(g) 95.455735746784313 52.042086409831995
* 1 fw hc2 318.53566461649086 189.42507924538162
wtests 1 fw hc2 318.53566461649086 189.42507924538162
* 1 aw hc3 78.770615066661321 58.97979860954166
wtests 1 aw hc3 78.770615066661321 58.97979860954166
* 1 fw robust 319.91759383995753 190.53242794745225
wtests 1 fw robust 319.91759383995753 190.53242794745225
* 2 aw robust 436.26564654393275 76.514726408035017
wtests 2 aw robust 436.26564654393275 76.514726408035017
* 2 pw hc2 436.64639205634018 76.028378881125434
wtests 2 pw hc2 436.64639205634018 76.028378881125434
* 2 fw cluster 587.01722771803441 73.605972034024958
wtests 2 fw cluster(g) 587.01722771803441 73.605972034024958
* 2 aw hc3 430.44793822787886 74.406528652866683
wtests 2 aw hc3 430.44793822787886 74.406528652866683
* 3 aw robust 125.69789204720594 39.20043269786003
wtests 3 aw robust 125.69789204720594 39.20043269786003
* 3 pw cluster 122.79254056275954 47.619300248844588
wtests 3 pw cluster(g) 122.79254056275954 47.619300248844588
* 3 fw hc3 372.5072787849038 108.60621092031427
wtests 3 fw hc3 372.5072787849038 108.60621092031427
* 3 none robust 145.76373155447877 46.842088729393382
wtests 3 none robust 145.76373155447877 46.842088729393382
