* A column is of one value when it takes one value in the sample, as the
* data say; any other column is judged by its centred length, however far
* from zero it lies. onevalue.csv (one_value.files: make_onevalue.py, then
* make_onevalue.R) holds three designs of 40 rows: x1 = s + 8 z at s = 1e12,
* 1e14 and 1e15, x2, and g (1-4) whose dummies span the constant; rss,
* rssfw and rssaw are R's residual sums of squares from lm on x1 and x2
* centred at their means and the dummies (unweighted, weights w, and w
* scaled to sum to the count), ll glm's log likelihood of yb, and rssiv
* the rss of two-stage least squares with x2 instrumented by zi, rse
* x2's robust (HC1) standard error, and rsp what _robust gives x2 on the
* fit without a constant posted (s2^2 times the HC0 sandwich, n/(n - 1)):
*   lm(y ~ xc1 + xc2 + factor(g), weights = w); sum(w * residuals(m)^2)
*   logLik(glm(yb ~ xc1 + xc2 + factor(g), family = binomial))
*   ivreg(y ~ xc1 + x2 + factor(g) | xc1 + zi + factor(g)) (AER)
*   sqrt(vcovHC(lm(y ~ xc1 + xc2 + factor(g)), type = "HC1")["xc2", "xc2"])
*   sqrt(40/39) * summary(m)$sigma^2 * sqrt(vcovHC(m, type = "HC0")["xc2", "xc2"])

* relnear a b r what: a equals b within r of b's size.
program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %20.0g `a' " where " %20.0g `b' " is expected"
        exit 9
    }
end

insheet using onevalue.csv, comma double clear
quietly tabulate g, generate(d)
local d = 0
while `d' < 3 {
    local d = `d' + 1
    preserve
    quietly keep if design == `d'
    * With a constant one dummy goes and x1 stays; without one every column
    * stays (the dummies make up the constant).
    quietly regress y x1 x2 d1-d4
    relnear e(rss) rss[1] 1e-9 "design `d', constant: rss"
    assert e(df_m) == 5 & _se[x1] > 0
    quietly regress y x1 x2 d1-d4, noconstant
    relnear e(rss) rss[1] 1e-9 "design `d', noconstant: rss"
    assert e(df_m) == 6 & _se[x1] > 0 & _se[d4] > 0
    * _robust on the posted fit: its inverse and residuals keep some three
    * digits at these shifts.
    quietly _predict double e, residuals
    matrix b = e(b)
    matrix V = e(V)
    estimates post b V
    quietly _robust e
    relnear _se[x2] rsp[1] 1e-2 "design `d', _robust: se"
    quietly regress y x1 x2 d1-d4 [fw=w]
    relnear e(rss) rssfw[1] 1e-9 "design `d', constant [fw]: rss"
    quietly regress y x1 x2 d1-d4 [fw=w], noconstant
    relnear e(rss) rssfw[1] 1e-9 "design `d', noconstant [fw]: rss"
    quietly regress y x1 x2 d1-d4 [aw=w]
    relnear e(rss) rssaw[1] 1e-9 "design `d', constant [aw]: rss"
    quietly regress y x1 x2 d1-d4 [aw=w], noconstant
    relnear e(rss) rssaw[1] 1e-9 "design `d', noconstant [aw]: rss"
    quietly regress y x1 x2 d1-d4, robust
    relnear _se[x2] rse[1] 1e-9 "design `d', robust: se"
    quietly regress y x1 x2 d1-d4, hascons
    relnear e(rss) rss[1] 1e-9 "design `d', hascons: rss"
    _rmcoll x1 x2 d1-d4, noconstant
    assert "`r(varlist)'" == "x1 x2 d1 d2 d3 d4"
    quietly anova y g x1 x2, continuous(x1 x2)
    relnear e(rss) rss[1] 1e-9 "design `d', anova: rss"
    quietly logit yb x1 x2 d1-d4
    relnear e(ll) ll[1] 1e-9 "design `d', logit: ll"
    assert e(df_m) == 5
    quietly logit yb x1 x2 d1-d4, noconstant
    relnear e(ll) ll[1] 1e-9 "design `d', logit noconstant: ll"
    * Two-stage least squares without a constant keeps x1 beside the
    * dummies that make up the constant; its sums about zero keep some five
    * digits of rss at these shifts, with a constant as without.
    quietly regress y x2 x1 d1-d4 (zi x1 d1-d4), noconstant
    relnear e(rss) rssiv[1] 1e-3 "design `d', iv noconstant: rss"
    assert e(df_m) == 6
    restore
}

* A column of one value beside the constant goes; without a constant it is
* kept as the constant (its coefficient the constant over its value), at
* any size and sign.
keep if design == 3
quietly regress y x2
local b0 = _b[_cons]
local rss0 = e(rss)
program define onevalue
    args v b0 rss0
    capture drop c
    gen double c = `v'
    quietly regress y x2 c
    assert _b[c] == 0 & e(df_m) == 1
    relnear e(rss) `rss0' 1e-12 "c = `v', constant: rss"
    quietly regress y x2 c, noconstant
    assert e(df_m) == 2
    local cons = _b[c] * c[1]
    relnear `cons' `b0' 1e-12 "c = `v', noconstant: the constant"
    relnear e(rss) `rss0' 1e-12 "c = `v', noconstant: rss"
    _rmcoll x2 c
    assert "`r(varlist)'" == "x2"
end
onevalue 3e-7 `b0' `rss0'
onevalue 123456789.123456789 `b0' `rss0'
onevalue -32767 `b0' `rss0'

* A covariate of one value within each stratum or group, far from zero and
* different from group to group, goes: cox and clogit then fit the others
* alone.
program define within
    args fit opts
    quietly `fit' x1 x2, `opts'
    local ll = e(ll)
    quietly `fit' x1 xs x2, `opts'
    assert e(df_m) == 2
    capture local b = _b[xs]
    assert _rc != 0
    relnear e(ll) `ll' 1e-12 "`fit' with xs: ll"
end
drop _all
quietly set obs 240
gen g = 1 + mod(_n, 12)
gen double x1 = mod(_n * 7, 11) / 10
gen double x2 = mod(_n * 5, 13) / 10 + x1 * x1
gen double xs = 1e10 + 123456789.123456789 * g / 7
gen t = 1 + mod(_n * 3, 17)
gen d = mod(_n, 5) != 0
within "cox t" "dead(d) strata(g)"
within "clogit d" "group(g)"
