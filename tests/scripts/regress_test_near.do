* `test` after regress where a kept regressor lies near the span of the
* others, and the HC2 and HC3 variances of a regressor far from zero with a
* small spread. Expected values are exact on the doubles as stored
* (regress_test_near.files/exact_test_near.py, rational arithmetic; it
* prints the lines beside each value).
* Sets 1 and 3: x2 is x1 plus 1e-5 (set 1) or 1e-6 (set 3) of its spread
* (1/(1-R^2) near 1e10 and 1e12): a Wald F read from the double inverse
* would lose that times the unit roundoff, and its inverse that again.
* Set 3 again after robust, hc3 and cluster fits: the robust Wald F read
* from the posted sandwich in doubles would lose as much.
* Set 4: x1 is a dummy plus 1e10 and x5 1e-5 from the others' span, after a
* robust fit: each regressor less its true mean (the stored mean is 1e-6
* off) and each residual must keep its digits in the meat.
* Set 2: x4 is 1e10 plus 1e-3 times a normal: its mean, as a double, is up
* to 1e-6 off the true one, which against a spread of 1e-3 would move each
* leverage.
program define relnear
    args a b what
    if !(abs(`a' - `b') <= 1e-9 * abs(`b')) {
        display "`what': " %21.0g `a' " where " %21.0g `b' " is expected"
        exit 9
    }
end

* tests set F_all F_x1x2 F_eq F_x3: `test` after regress y x1 x2 x3 on the
* set, of all three slopes (also the model F), x1 and x2, x1 = x2 and x3.
program define tests
    args set all x1x2 eq x3
    preserve
    quietly keep if set == `set'
    quietly regress y x1 x2 x3
    quietly test x1 x2 x3
    assert r(df) == 3
    relnear r(F) `all' "set `set': test x1 x2 x3"
    relnear e(F) `all' "set `set': model F"
    quietly test x1 x2
    assert r(df) == 2
    relnear r(F) `x1x2' "set `set': test x1 x2"
    quietly test x1 = x2
    assert r(df) == 1
    relnear r(F) `eq' "set `set': test x1 = x2"
    quietly test x3
    relnear r(F) `x3' "set `set': test x3"
    restore
end

insheet using near_test.csv, comma double clear
tests 1 9.2216615897225136 0.78914437022506567 1.3676067926021032 0.2536582396985429
tests 3 29.927974213975965 44.876761024468259 0.0026901719841494367 3.6627054999410715

* rtests vce F_all F_x1x2 F_x3: the same on set 3 after a robust fit,
* the model F and `test` of all three slopes, of x1 and x2, and of x3.
program define rtests
    args vce all x1x2 x3
    preserve
    quietly keep if set == 3
    gen g4 = 1 + mod(_n - 1, 4)
    quietly regress y x1 x2 x3, `vce'
    relnear e(F) `all' "`vce': model F"
    quietly test x1 x2 x3
    relnear r(F) `all' "`vce': test x1 x2 x3"
    quietly test x1 x2
    relnear r(F) `x1x2' "`vce': test x1 x2"
    quietly test x3
    relnear r(F) `x3' "`vce': test x3"
    restore
end

* robust all 33.709192743242525 x1 x2 50.476902757977889 x3 3.3012618339573043
rtests robust 33.709192743242525 50.476902757977889 3.3012618339573043
* hc3 all 30.813071332649507 x1 x2 46.160926497276449 x3 3.0602353162782938
rtests hc3 30.813071332649507 46.160926497276449 3.0602353162782938
* cluster all 975.46781713827443 x1 x2 954.51348802085909 x3 1.8968940136476757
rtests cluster(g4) 975.46781713827443 954.51348802085909 1.8968940136476757

* set 4 robust all 20.436947485615914 x4 x5 9.5437800559486217
preserve
quietly keep if set == 4
quietly regress y x1 x2 x3 x4 x5 x6, robust
assert _se[x2] == 0
relnear e(F) 20.436947485615914 "set 4: robust model F"
quietly test x4 x5
relnear r(F) 9.5437800559486217 "set 4: robust test x4 x5"
restore

quietly keep if set == 2
* hc2 0.20618774001019391 1255.6760431890455 157.63821141593436 1576382114159.3647
quietly regress y x1 x2 x3 x4, hc2
assert _se[x2] == 0
relnear _se[x1] 0.20618774001019391 "hc2 x1"
relnear _se[x3] 1255.6760431890455 "hc2 x3"
relnear _se[x4] 157.63821141593436 "hc2 x4"
relnear _se[_cons] 1576382114159.3647 "hc2 _cons"
* hc3 0.22054907919038708 1350.1913702319919 166.61178904068916 1666117890406.9141
quietly regress y x1 x2 x3 x4, hc3
relnear _se[x1] 0.22054907919038708 "hc3 x1"
relnear _se[x3] 1350.1913702319919 "hc3 x3"
relnear _se[x4] 166.61178904068916 "hc3 x4"
relnear _se[_cons] 1666117890406.9141 "hc3 _cons"
