* `test` after regress where a kept regressor lies near the span of the
* others, and the HC2 and HC3 variances of a regressor far from zero with a
* small spread. Expected values are exact on the doubles as stored
* (regress_test_near.files/exact_test_near.py, rational arithmetic; it
* prints the lines beside each value).
* Set 1: x2 is x1 plus 1e-5 of its spread, x3 1e-3 from their span
* (1/(1-R^2) near 1e10): the Wald F read from the double inverse would lose
* that times the unit roundoff.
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

insheet using near_test.csv, comma double clear
preserve
quietly keep if set == 1
quietly regress y x1 x2 x3
* test x1 x2 x3 F 9.2216615897225136
quietly test x1 x2 x3
assert r(df) == 3
relnear r(F) 9.2216615897225136 "test x1 x2 x3"
relnear r(F) e(F) "test x1 x2 x3 against the model F"
* test x1 x2    F 0.78914437022506567
quietly test x1 x2
assert r(df) == 2
relnear r(F) 0.78914437022506567 "test x1 x2"
* test x1 = x2  F 1.3676067926021032
quietly test x1 = x2
assert r(df) == 1
relnear r(F) 1.3676067926021032 "test x1 = x2"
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
