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
* without a constant) and of x1 and x3; an outcome other than y (y9, set 4's
* y + 1e9) last.
program define wtests
    args set wt vce all x1x3 yv
    if "`yv'" == "" {
        local yv y
    }
    preserve
    quietly keep if set == `set'
    local xs = cond(`set' >= 3, "x1 x2 x3 d1 d2 d3", "x1 x2 x3")
    local nx = cond(`set' >= 3, 6, 3)
    local w = cond("`wt'" == "none", "", cond("`wt'" == "fw", "[fw=wf]", "[`wt'=wa]"))
    local nocons = cond(`set' > 1, "noconstant", "")
    quietly regress `yv' `xs' `w', `vce' `nocons'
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
    args set wt vce s1 s2 s3 s4 s5 s6 yv
    if "`yv'" == "" {
        local yv y
    }
    preserve
    quietly keep if set == `set'
    local w = cond("`wt'" == "none", "", cond("`wt'" == "fw", "[fw=wf]", "[`wt'=wa]"))
    quietly regress `yv' x1 x2 x3 d1 d2 d3 `w', `vce' noconstant
    relnear _se[x1] `s1' "set `set' `wt' `vce': se of x1"
    relnear _se[x2] `s2' "set `set' `wt' `vce': se of x2"
    relnear _se[x3] `s3' "set `set' `wt' `vce': se of x3"
    relnear _se[d1] `s4' "set `set' `wt' `vce': se of d1" 1e-8
    relnear _se[d2] `s5' "set `set' `wt' `vce': se of d2" 1e-8
    relnear _se[d3] `s6' "set `set' `wt' `vce': se of d3" 1e-8
    restore
end

* wmore fit weight vce F_all F_pair: y9 = y + 1e9 without a constant
* where the columns make it up: "4n" on set 4's x1 x2 d1-d3 (nothing near
* the span; all: every coefficient, pair: x1 x2), "2o" on set 2's x1 x2 x3
* and a column of ones (all: x1 x2 x3, pair: x1 x3).
program define wmore
    args fit wt vce all pair
    preserve
    local w = cond("`wt'" == "none", "", cond("`wt'" == "fw", "[fw=wf]", "[`wt'=wa]"))
    if "`fit'" == "4n" {
        quietly keep if set == 4
        quietly regress y9 x1 x2 d1 d2 d3 `w', `vce' noconstant
        quietly test x1 x2 d1 d2 d3
        relnear r(F) `all' "`fit' `wt' `vce': test of all"
        quietly test x1 x2
    }
    else {
        quietly keep if set == 2
        gen double one = 1
        quietly regress y9 x1 x2 x3 one `w', `vce' noconstant
        quietly test x1 x2 x3
        relnear r(F) `all' "`fit' `wt' `vce': test of all"
        quietly test x1 x3
    }
    relnear r(F) `pair' "`fit' `wt' `vce': test of the pair"
    restore
end

insheet using weighted_near.csv, comma double clear
* The outcome far from zero: without a constant the dummies (or the column
* of ones) take up 1e9, and the residuals must not carry its rounding.
gen double y9 = y + 1e9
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
* 4y9 none robust 9.7314689056986481e+18 42.582486448653981 85976.295644746799 49129.30603685839 122823.28380896942 184234.91263340119 61411.617279798771 0.25312607371135817
wtests 4 none robust 9.7314689056986481e+18 42.582486448653981 y9
wse 4 none robust 85976.295644746799 49129.30603685839 122823.28380896942 184234.91263340119 61411.617279798771 0.25312607371135817 y9
* 4y9 fw cluster 1.6343908166929965e+19 31.99597643064968 100437.25194681512 57392.686007373754 143481.71166479809 215222.49968668019 71740.857759081476 0.21165548639010887
wtests 4 fw cluster(g) 1.6343908166929965e+19 31.99597643064968 y9
wse 4 fw cluster(g) 100437.25194681512 57392.686007373754 143481.71166479809 215222.49968668019 71740.857759081476 0.21165548639010887 y9
* 4y9 pw cluster 1.0269765573803364e+19 29.812060483116593 90284.128859915961 51590.93637397272 128977.42427057128 193466.09851023362 64488.691904501417 0.24617941462904027
wtests 4 pw cluster(g) 1.0269765573803364e+19 29.812060483116593 y9
wse 4 pw cluster(g) 90284.128859915961 51590.93637397272 128977.42427057128 193466.09851023362 64488.691904501417 0.24617941462904027 y9
* 4y9 fw hc3 2.5984694166247444e+19 109.62900775941628 54221.369646883732 30983.630860527032 77459.078426050765 116188.60137442237 38729.523250158476 0.15268370716273409
wtests 4 fw hc3 2.5984694166247444e+19 109.62900775941628 y9
wse 4 fw hc3 54221.369646883732 30983.630860527032 77459.078426050765 116188.60137442237 38729.523250158476 0.15268370716273409 y9
* 4y9 aw hc2 7.3702044129679288e+18 36.697536108563014 97005.276798275133 55431.580532245011 138578.99515965133 207868.48559514427 69289.471983905356 0.26276407600733299
wtests 4 aw hc2 7.3702044129679288e+18 36.697536108563014 y9
wse 4 aw hc2 97005.276798275133 55431.580532245011 138578.99515965133 207868.48559514427 69289.471983905356 0.26276407600733299 y9
* 4ny9 none robust 1.1724537455957152e+19 98.798896720448582 0.21184132695909278 0.13648233511424261 0.2196996740115942 0.22300136520188775 0.25269126485862509
wmore 4n none robust 1.1724537455957152e+19 98.798896720448582
* 4ny9 fw cluster 1.9223969984160092e+19 136.15323122889538 0.24189894311027631 0.10329806584009228 0.2258892596813305 0.21906087949081902 0.20857954511006641
wmore 4n fw cluster(g) 1.9223969984160092e+19 136.15323122889538
* 2oy9 none robust 28.537206968071381 30.146329627609482 
wmore 2o none robust 28.537206968071381 30.146329627609482
* 2oy9 aw hc3 29.735378904417541 30.99421846800702 
wmore 2o aw hc3 29.735378904417541 30.99421846800702
* 5 none hc2 3351.9473313658294 1208.9850856469656 16219.429411417298 9268.2438438434381 23170.61327482441 386497455.27709583 386497596.56320633 386497560.72172423
wtests 5 none hc2 3351.9473313658294 1208.9850856469656
wse 5 none hc2 16219.429411417298 9268.2438438434381 23170.61327482441 386497455.27709583 386497596.56320633 386497560.72172423
* 5 fw hc3 8376.5479382563641 2968.1735106839598 10350.126548405944 5914.3569582499839 14785.895110824872 246265841.83655599 246265805.88528645 246265814.54035468
wtests 5 fw hc3 8376.5479382563641 2968.1735106839598
wse 5 fw hc3 10350.126548405944 5914.3569582499839 14785.895110824872 246265841.83655599 246265805.88528645 246265814.54035468
