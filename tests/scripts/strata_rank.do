* cox within strata and clogit within groups keep the covariates R keeps on
* the columns centred within the strata or groups (qr at 1e-7), and fit
* them as R does. within.csv (strata_rank.files: make_within.py, then
* make_within.R) holds designs with R's kept columns (k1-k3), log likelihood
* (ll), coefficients (b1-b3) and standard errors (s1-s3):
*   1-6 cox, breslow: 1 and 2 a covariate 1e-6 and 1e-5 from the span of
*   two kept covariates 1e-3 apart (at 0 and at stratum shifts of 1e6),
*   which the cross-products alone set aside; 3 covariates apart within the
*   strata but near one another overall (stratum shifts of 1e8); 4 a
*   covariate constant within each stratum beside shifts of 1e10; 5 a
*   covariate 1e-9 from the span (dropped); 6 design 2 with frequency
*   weights 1, 2, 3;
*   7-9 clogit (exact; some groups with two positives): 7 as 2, 8 a
*   covariate 1e-9 from the span of two others, 9 one 1e-6 from it at group
*   shifts of 1e10.
* b within 1e-5 of its se, se to 1e-5, ll to 1e-8.
program define near
    args what got want scale
    if !(abs(`got' - `want') <= 1e-5 * `scale') {
        display "design $design `what': " %21.0g `got' " where " %21.0g `want' " is expected"
        exit 9
    }
end
program define keptcol
    args j
    capture local b = _b[x`j']
    local kept = _rc == 0
    if `kept' != k`j'[1] {
        display "design $design keeps x`j' " `kept' " where R keeps it " k`j'[1]
        exit 9
    }
    if `kept' {
        near b`j' _b[x`j'] b`j'[1] s`j'[1]
        near s`j' _se[x`j'] s`j'[1] s`j'[1]
    }
end

insheet using within.csv, comma double clear
local d = 0
while `d' < 9 {
    local d = `d' + 1
    global design `d'
    preserve
    quietly keep if design == `d'
    if kind[1] == 1 {
        quietly cox t x1 x2 x3 [fw=w], dead(d) strata(g)
    }
    else {
        quietly clogit d x1 x2 x3, group(g)
    }
    near ll e(ll) ll[1] 1e-3*abs(ll[1])
    keptcol 1
    keptcol 2
    keptcol 3
    restore
}

* The robust variance of design 2 (the sandwich in the orthonormal terms of
* make_within.R's fit, times n/(n - 1)):
*   m <- coxph(Surv(S$t, S$d) ~ Q + strata(S$g), ties = "breslow", robust = TRUE)
*   sqrt(diag(Ri %*% m$var %*% t(Ri)) * 120/119)
*   9498746.80469896 9498746.77824658 9498.74267842
preserve
quietly keep if design == 2
quietly cox t x1 x2 x3, dead(d) strata(g) robust
assert reldif(_se[x1], 9498746.80469896) < 1e-7 & reldif(_se[x2], 9498746.77824658) < 1e-7
assert reldif(_se[x3], 9498.74267842) < 1e-7
restore

* A regressor that the others make up within the groups (x2 = x1 + a group
* effect, exactly) goes with the collinearity note, as in the strata of cox;
* R gives it NA:
*   i <- 1:60; g <- floor((i-1)/4); y <- 1*(i %% 4 == 1)
*   x1 <- ((i*7) %% 11)/10; z <- ((i*5) %% 13)/10; x2 <- x1 + g*g/3
*   clogit(y ~ x1 + z + x2 + strata(g), method = "exact")
*   coef -0.04753519066 0.23472793014 NA, se 0.8750773249 0.7257479368,
*   loglik -20.7944154168 -20.7398488270
drop _all
quietly set obs 60
gen g = int((_n-1)/4)
gen y = mod(_n, 4) == 1
gen double x1 = mod(_n*7, 11)/10
gen double z = mod(_n*5, 13)/10
gen double x2 = x1 + g*g/3
clogit y x1 z x2, group(g) nolog
capture local b = _b[x2]
assert _rc == 111
assert e(df_m) == 2 & reldif(e(ll), -20.7398488270) < 1e-9 & reldif(e(ll_0), -20.7944154168) < 1e-9
assert reldif(_b[x1], -0.04753519066) < 1e-7 & reldif(_b[z], 0.23472793014) < 1e-7
assert reldif(_se[x1], 0.8750773249) < 1e-7 & reldif(_se[z], 0.7257479368) < 1e-7
