* Robust variances of fits that keep a column near the span of the others
* (t35 3e-5 from x1 and x2, t4 1e-4, wa 7e-5): the sandwich keeps its
* digits, the posted variance is positive definite, and the model test and
* `test` read all three slopes and agree. Expected values are R's on the
* columns orthonormalised about their means (the slopes' Wald statistic is
* the same in any coordinates); robust_near_span.files/make_robust.R writes
* the file and prints them, the R line beside each.

* relnear a b r what: a equals b within r of b's size.
program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %20.0g `a' " where " %20.0g `b' " is expected"
        exit 9
    }
end

* posdef what: the smallest eigenvalue of e(V) is positive, up to the
* rounding the eigenvalues carry (a few units in the last place of the
* largest: at shifts of 1e6 the constant's variance is 6.5e10).
program define posdef
    matrix P_V = e(V)
    matrix symeigen P_X P_L = P_V
    local k = colsof(P_L)
    if !(P_L[1, `k'] > -1e-14 * P_L[1, 1]) {
        display "`1': e(V) has the eigenvalue " P_L[1, `k']
        exit 9
    }
end

* modelF "fit" "slopes" F: the model test of the fit is F(3) = F, `test`
* of the slopes gives the same, and e(V) is positive definite.
program define modelF
    args fit slopes F
    quietly `fit'
    assert e(df_m) == 3
    relnear e(F) `F' 1e-6 "`fit': model F"
    posdef "`fit'"
    quietly test `slopes'
    assert r(df) == 3
    relnear r(F) `F' 1e-6 "`fit': test"
end

* modelchi: the same for a likelihood fit's chi2(3).
program define modelchi
    args fit slopes chi2
    quietly `fit'
    assert e(df_m) == 3
    relnear e(chi2) `chi2' 1e-6 "`fit': model chi2"
    posdef "`fit'"
    quietly test `slopes'
    assert r(df) == 3
    relnear r(chi2) `chi2' 1e-6 "`fit': test"
end

insheet using near_robust.csv, comma double clear

* f <- lm(y ~ Q); wald(f, vcovHC(f, type = "HC1")) / 3
modelF "regress y x1 x2 t35, robust" "x1 x2 t35" 60.507492151601291
* The prediction's standard error reads the same sandwich:
* Z <- cbind(1, Q); sqrt(rowSums((Z %*% vcovHC(f, type = "HC1")) * Z))[1:3]
quietly _predict double sp, stdp
relnear sp[1] 0.27726950143743845 1e-6 "regress robust: stdp[1]"
relnear sp[2] 0.18274712103711213 1e-6 "regress robust: stdp[2]"
relnear sp[3] 0.22337158785623618 1e-6 "regress robust: stdp[3]"
drop sp
* wald(f, vcovHC(f, type = "HC3")) / 3
modelF "regress y x1 x2 t35, hc3" "x1 x2 t35" 58.188010233368196
* wald(f, vcovHC(f, type = "HC2")) / 3
modelF "regress y x1 x2 t35, hc2" "x1 x2 t35" 59.944087745116775
* wald(f, vcovCL(f, cluster = ~cl, type = "HC1")) / 3
modelF "regress y x1 x2 t35, cluster(cl)" "x1 x2 t35" 79.529409582501202
* fw4 <- lm(y ~ Qw, weights = pw); wald(fw4, vcovHC(fw4, type = "HC1")) / 3
modelF "regress y x1 x2 t4 [pw=pw]" "x1 x2 t4" 54.715961238106949

* g <- glm(yb ~ Qa, binomial); wald(g, sandwich(g) * n / (n - 1)); logLik
* -97.814543505510954
modelchi "logit yb x1 x2 wa, robust" "x1 x2 wa" 29.25205035896645
relnear e(ll) -97.814543505510954 1e-9 "logit robust: ll"
* wald(g, vcovCL(g, cluster = ~cl, type = "HC0"))
modelchi "logit yb x1 x2 wa, cluster(cl)" "x1 x2 wa" 41.798590312935168
* each copy its own observation: wald(ge, sandwich(ge) * N / (N - 1)), N 407
modelchi "logit yb x1 x2 wa [fw=fw], robust" "x1 x2 wa" 60.881590626752839
assert e(N) == 407

* The same models without a constant, where columns make it up, and with
* the columns far from zero: the same slopes' test (the fit's own terms
* carry the sandwich). The fits without a constant carry about 1e-6 of
* their own here (their plain F is 4e-7 from lm's), so 1e-5 for them.
gen byte one = 1
quietly regress y x1 x2 t35 one, noconstant robust
posdef "regress, a column of ones"
quietly test x1 x2 t35
assert r(df) == 3
relnear r(F) 60.507492151601291 1e-5 "regress, a column of ones: test"
quietly logit yb x1 x2 wa one, noconstant robust
posdef "logit, a column of ones"
quietly test x1 x2 wa
assert r(df) == 3
relnear r(chi2) 29.25205035896645 1e-5 "logit, a column of ones: test"
gen double x1s = x1 + 1e6
gen double x2s = x2 + 1e6
gen double t35s = t35 + 2e6
modelF "regress y x1s x2s t35s, robust" "x1s x2s t35s" 60.507492151601291
* fg <- lm(y ~ Q + g2), g2 = (1:n) %% 2: the slopes' HC1 Wald / 3
gen byte g = mod(_n, 2)
gen byte h = 1 - g
quietly regress y x1 x2 t35 g h, noconstant robust
posdef "regress, dummies spanning the constant"
quietly test x1 x2 t35
assert r(df) == 3
relnear r(F) 60.207874099972194 1e-5 "regress, dummies spanning the constant: test"

* The multi-equation engine (ordered and multinomial fits): the posted
* variance is positive definite and its model test reads all three slopes.
gen byte yo = 1 + (y > 0) + (y > 2)
quietly ologit yo x1 x2 wa, robust
assert e(df_m) == 3
posdef "ologit, robust"
quietly test x1 x2 wa
relnear r(chi2) e(chi2) 1e-6 "ologit, robust: test"
quietly mlogit yo x1 x2 wa, robust
assert e(df_m) == 6
posdef "mlogit, robust"
