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
* dropped constraints. Set 4 is set 3 unshifted with x3 1e-6 from the
* span: the dummies' variances are what is left of the slopes' variances
* along the constant's combination, d3's 1e-12 of them, and the standard
* errors are checked too. Expected values
* are exact on the doubles as stored (regress_weighted_near.files/
* exact_weighted_near.py, rational arithmetic; the data from
* make_weighted_near.py).
program define relnear
    args a b what tol
    if "`tol'" == "" {
        local tol = 1e-9
    }
    if !(abs(`a' - `b') <= `tol' * abs(`b')) {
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
    local xs = cond(`set' >= 3, "x1 x2 x3 d1 d2 d3", "x1 x2 x3")
    local nx = cond(`set' >= 3, 6, 3)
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

* wse set weight vce se_x1 ... se_d3: after regress y on x1 x2 x3 d1-d3
* (set 4 or 5) with the weight and the variance, the six standard errors;
* the dummies' to 1e-8: their variances are what is left of the slopes'
* along the constant's combination (at set 4's d3 1e-12 of them), and the
* sums' inverse, as a pair of doubles, holds those to some 1e-20 of their
* size (the sums' condition number near 1e13 times the square of the unit
* roundoff).
program define wse
    args set wt vce s1 s2 s3 s4 s5 s6
    preserve
    quietly keep if set == `set'
    local w = cond("`wt'" == "none", "", cond("`wt'" == "fw", "[fw=wf]", "[`wt'=wa]"))
    quietly regress y x1 x2 x3 d1 d2 d3 `w', `vce' noconstant
    relnear _se[x1] `s1' "set `set' `wt' `vce': se of x1"
    relnear _se[x2] `s2' "set `set' `wt' `vce': se of x2"
    relnear _se[x3] `s3' "set `set' `wt' `vce': se of x3"
    relnear _se[d1] `s4' "set `set' `wt' `vce': se of d1" 1e-8
    relnear _se[d2] `s5' "set `set' `wt' `vce': se of d2" 1e-8
    relnear _se[d3] `s6' "set `set' `wt' `vce': se of d3" 1e-8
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
* 4 none robust 128.89202247882676 42.582486658144767 85976.295588513894 49129.306004725647 122823.28372863759 184234.9125129027 61411.617239632882 0.25312607340384404
wtests 4 none robust 128.89202247882676 42.582486658144767
wse 4 none robust 85976.295588513894 49129.306004725647 122823.28372863759 184234.9125129027 61411.617239632882 0.25312607340384404
* 4 none cluster 129.48706879849053 32.920933158110088 79717.812748612703 45553.037453988205 113882.62417424529 170823.89415850887 56941.282244850323 0.24217382379036696
wtests 4 none cluster(g) 129.48706879849053 32.920933158110088
wse 4 none cluster(g) 79717.812748612703 45553.037453988205 113882.62417424529 170823.89415850887 56941.282244850323 0.24217382379036696
* 4 aw robust 107.08981934916014 37.21867749318632 96595.461710915605 55197.400665722406 137993.54508935569 206990.31082367907 68996.746484827981 0.26230187288016519
wtests 4 aw robust 107.08981934916014 37.21867749318632
wse 4 aw robust 96595.461710915605 55197.400665722406 137993.54508935569 206990.31082367907 68996.746484827981 0.26230187288016519
* 4 pw cluster 98.701915941373258 29.812060679118545 90284.128969358737 51590.93643651049 128977.42442691859 193466.09874475293 64488.691982675639 0.24617941423568019
wtests 4 pw cluster(g) 98.701915941373258 29.812060679118545
wse 4 pw cluster(g) 90284.128969358737 51590.93643651049 128977.42442691859 193466.09874475293 64488.691982675639 0.24617941423568019
* 4 fw robust 365.325912831697 112.39679970879853 53655.600471716926 30660.334304236257 76650.836978820353 114976.23939057411 38325.402468362902 0.15144289857015713
wtests 4 fw robust 365.325912831697 112.39679970879853
wse 4 fw robust 53655.600471716926 30660.334304236257 76650.836978820353 114976.23939057411 38325.402468362902 0.15144289857015713
* 4 none hc3 123.27912716522559 39.737661780635918 88297.182803496442 50455.526875198018 126138.83701339604 189208.2413372535 63069.393921060671 0.25956306782736787
wtests 4 none hc3 123.27912716522559 39.737661780635918
wse 4 none hc3 88297.182803496442 50455.526875198018 126138.83701339604 189208.2413372535 63069.393921060671 0.25956306782736787
* 5 none hc2 3351.9473313658294 1208.9850856469656 16219.429411417298 9268.2438438434381 23170.61327482441 386497455.27709583 386497596.56320633 386497560.72172423
wtests 5 none hc2 3351.9473313658294 1208.9850856469656
wse 5 none hc2 16219.429411417298 9268.2438438434381 23170.61327482441 386497455.27709583 386497596.56320633 386497560.72172423
* 5 fw hc3 8376.5479382563641 2968.1735106839598 10350.126548405944 5914.3569582499839 14785.895110824872 246265841.83655599 246265805.88528645 246265814.54035468
wtests 5 fw hc3 8376.5479382563641 2968.1735106839598
wse 5 fw hc3 10350.126548405944 5914.3569582499839 14785.895110824872 246265841.83655599 246265805.88528645 246265814.54035468
