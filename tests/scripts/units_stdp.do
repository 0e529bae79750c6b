* The standard error of the prediction after a likelihood fit does not
* depend on a regressor's location, plain or robust: the mean of stdp with
* x1 and with x1 plus a large constant agree to 1e-6. And equal sampling
* weights of any size give the unweighted standard errors.

* The data of the units tables: 5,000 incomes (set seed 3,
* x1 = 40 + 10 N(0,1), x2 uniform, inc = 30000 + 500 x1 + 8000 x2
* + 9000 N(0,1)), a binary outcome, a censored one and survival times.
set memory 64m
set obs 5000
set seed 3
gen double x1 = 40 + 10*invnorm(uniform())
gen double x2 = uniform()
gen double inc = 30000 + 500*x1 + 8000*x2 + 9000*invnorm(uniform())
gen byte yb = inc > 52000
gen double yc = max(0, (inc - 45000)/1000)
gen double S7 = x1 + 1e7
gen double S8 = x1 + 1e8

* -- stdp after fits about their regressors' means --
stdprow "logit yb x1 x2" "logit yb S7 x2"
stdprow "logit yb x1 x2" "logit yb S8 x2"
stdprow "probit yb x1 x2" "probit yb S8 x2"
stdprow "logit yb x1 x2, robust" "logit yb S7 x2, robust"
stdprow "logit yb x1 x2, robust" "logit yb S8 x2, robust"
stdprow "probit yb x1 x2, robust" "probit yb S7 x2, robust"
stdprow "probit yb x1 x2, robust" "probit yb S8 x2, robust"
stdprow "logit yb x1 x2, cluster(x2)" "logit yb S8 x2, cluster(x2)"
stdprow "tobit yc x1 x2, ll(0)" "tobit yc S8 x2, ll(0)"

* -- equal sampling weights of any size --
* cox's sandwich squares its weighted score residuals: weights of 1e300
* give the robust unweighted fit, and unequal ones scaled by 1e300 the
* fit on the unscaled ones.
gen double T = -ln(uniform()) * exp(-0.03*(x1 - 40) - 0.8*x2)
gen double big = 1e300
gen double w = 0.5 + x2
gen double wbig = w*1e300
* seclose "fit" "same fit in other weights": equal standard errors.
program define seclose
    args base changed
    quietly `base'
    matrix U_V0 = e(V)
    quietly `changed'
    matrix U_V1 = e(V)
    local i = 1
    while `i' <= 2 {
        scalar U_si = sqrt(el(U_V0,`i',`i'))
        near sqrt(el(U_V1,`i',`i')) U_si U_si "`changed': se[`i']"
        local i = `i' + 1
    }
end
seclose "cox T x1 x2, robust" "cox T x1 x2 [pw=big]"
seclose "cox T x1 x2 [pw=w]" "cox T x1 x2 [pw=wbig]"

* -- every prediction error after anova, _huber, the random-effects fits
* and mlogit, about the fit's own centre --
* 400 observations of formulas (the Python lines below rebuild them):
* n = 1..400, x1 = 40 + 10 sin(1.7 n), x2 = cos(0.9 n), g4 = 1 + mod(7n, 4),
* y = 3 + x1/2 + 2 x2 + g4 + 4 sin(0.37 n^2), clusters of five (id).
drop _all
set obs 400
gen int n = _n
gen double x1 = 40 + 10*sin(1.7*n)
gen double x2 = cos(0.9*n)
gen byte g4 = 1 + mod(7*n, 4)
gen double y = 3 + 0.5*x1 + 2*x2 + g4 + 4*sin(0.37*n*n)
gen int id = 1 + int((n - 1)/5)
gen byte one = 1
gen byte ypr = y > 27
gen byte ym = 1 + (y > 25) + (y > 29)
gen double S8 = x1 + 1e8
gen double S9 = x1 + 1e9
gen double S10 = x1 + 1e10

* Unit scale against the Python lines (numpy; R's equivalents beside):
*   X = [1, g4==2, g4==3, g4==4, x1]; A = inv(X'X); b = A X'y; e = y - X b
*   h = diag(X A X'); se = sqrt(h e'e/395)
*   R: m <- lm(y ~ factor(g4) + x1); predict(m, se.fit = TRUE)$se.fit[1]
*      hatvalues(m)[1]
quietly anova y g4 x1, continuous(x1)
quietly _predict double U_a, stdp
quietly _predict double U_h, hat
near U_a[1] .380569718828299 .38 "anova: stdp[1]"
near U_h[1] .0146997256313335 .0147 "anova: hat[1]"
drop U_a U_h
local st "stdp hat stdf stdr rstandard rstudent cooksd"
predrow "anova y g4 x1, continuous(x1)" "anova y g4 S8, continuous(S8)" "`st'"
predrow "anova y g4 x1, continuous(x1)" "anova y g4 S10, continuous(S10)" "`st'"
* Without a constant every cell of g4 takes up the covariate's shift.
local f "noconstant"
predrow "anova y g4 x1, continuous(x1) `f'" "anova y g4 S8, continuous(S8) `f'" "`st'"
* A slope in each cell of g4 and no main effect of the covariate: each
* cell's column takes up the shift in its cell of g4, the last of which the
* constant leaves out. The model is a line in each cell, so
*   h = 1/100 + (x1 - m_l)^2 / Sxx_l   (m_l, Sxx_l: mean and sum of squares
*   about it of x1 in the observation's cell l of 100)
* in python 3 with fractions; the leverages sum to the rank, 8.
*   R: m <- lm(y ~ factor(g4) + factor(g4):x1); hatvalues(m)[1]
local m "g4 g4*x1, continuous(x1)"
local s = 8
while `s' <= 10 {
    predrow "anova y `m'" "anova y g4 g4*S`s', continuous(S`s')" "`st'"
    local s = `s' + 1
}
quietly anova y g4 g4*S10, continuous(S10)
quietly _predict double U_h, hat
near U_h[1] .0286988495734 .0287 "g4*S10: hat[1]"
quietly summarize U_h
near r(sum) 8 8 "g4*S10: sum of hat"
drop U_h

* regress with constant(): a variable of ones gives the default statistics,
* plain and robust.
gen double one_d = 1
predrow "regress y x1 x2" "regress y S10 x2" "stdp hat stdr rstudent cooksd" "" "constant(one_d)"
predrow "regress y x1 x2, robust" "regress y S10 x2, robust" stdp "" "constant(one_d)"
quietly regress y S10 x2
quietly _predict double U_a, stdp
quietly _predict double U_b, stdp constant(one_d)
assert abs(U_a - U_b) <= 1e-9 * U_a
drop U_a U_b

* _huber's cluster sandwich of the residuals of regress:
*   X = [x1, x2, 1]; A = inv(X'X); e = y - X A X'y
*   V = A (sum over id of s s', s the cluster's sum of e x) A
*   stdp = sqrt(diag(X V X'))
*   R: m <- lm(y ~ x1 + x2)
*      V <- vcovCL(m, cluster = ~id, type = "HC0", cadjust = FALSE)
*      X <- model.matrix(m); sqrt(rowSums((X %*% V) * X))[1]
program define hubfit
    regress y `1' x2
    capture drop U_e
    _predict double U_e, residuals
    _huber U_e one, group(id)
end
quietly hubfit x1
quietly _predict double U_a, stdp
near U_a[1] .254634192009826 .25 "_huber: stdp[1]"
drop U_a
predrow "hubfit x1" "hubfit S8" "stdp hat"
predrow "hubfit x1" "hubfit S10" "stdp hat"

* The random-effects fits: probit, logit and linear.
matrix B0 = (0, 0, 0, 0.5)
matrix B2 = (0, 0, 25, 0, 1)
local re "i(id) w(one) nolog"
predrow "_XTRENORM ypr x1 x2, `re' b(B0) probit" "_XTRENORM ypr S9 x2, `re' b(B0) probit" stdp
predrow "_XTRENORM ypr x1 x2, `re' b(B0) probit" "_XTRENORM ypr S10 x2, `re' b(B0) probit" stdp
predrow "_XTRENORM ypr x1 x2, `re' b(B0) logit" "_XTRENORM ypr S10 x2, `re' b(B0) logit" stdp
predrow "_XTRENORM y x1 x2, `re' b(B2) regress" "_XTRENORM y S10 x2, `re' b(B2) regress" stdp

* mlogit: an outcome's stdp and the difference's stddp, plain, robust
* and clustered.
local ml "mlogit ym x1 x2"
predrow "`ml'" "mlogit ym S8 x2" stdp "" "outcome(#1)"
predrow "`ml'" "mlogit ym S10 x2" stdp "" "outcome(#2)"
predrow "`ml'" "mlogit ym S8 x2" stddp "" "outcome(#1,#2)"
predrow "`ml'" "mlogit ym S10 x2" stddp "" "outcome(#1,#2)"
predrow "`ml', robust" "mlogit ym S10 x2, robust" stdp "" "outcome(#1)"
predrow "`ml', robust" "mlogit ym S10 x2, robust" stddp "" "outcome(#1,#2)"
predrow "`ml', cluster(id)" "mlogit ym S9 x2, cluster(id)" stdp "" "outcome(#1)"
predrow "`ml', cluster(id)" "mlogit ym S10 x2, cluster(id)" stddp "" "outcome(#1,#2)"
