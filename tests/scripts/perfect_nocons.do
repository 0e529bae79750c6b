* Without a constant the index cannot take up the value that splits the
* outcomes: a regressor whose successes all lie above its failures sets
* them apart only when the split lies at 0 (or the regressors make up the
* constant). x > 1.85 here predicts the outcome, but x runs from 1 to 2, so
* the fits without a constant have a maximum, which R reaches:
*   n <- 60; i <- 1:n; x <- 1 + ((i*7) %% 11)/10; y <- as.numeric(x > 1.85)
*   z <- ((i*3) %% 7)/7
*   glm(y ~ x + z - 1, binomial): logLik -30.965475163824436,
*     b -0.19129996228621865 -2.22671214261232375
*   glm(y ~ x + z - 1, binomial("probit"), control = glm.control(1e-14, 100)):
*     logLik -31.109690272667791, b -0.10565635408501688 -1.31838978296122256
set more off
quietly set obs 60
gen double x = 1 + mod(_n*7, 11)/10
gen y = x > 1.85
gen double z = mod(_n*3, 7)/7
logit y x z, noconstant
assert e(N) == 60
assert reldif(e(ll), -30.965475163824436) < 1e-10
assert reldif(_b[x], -0.19129996228621865) < 1e-7
assert reldif(_b[z], -2.22671214261232375) < 1e-7
probit y x z, noconstant
assert reldif(e(ll), -31.109690272667791) < 1e-10
assert reldif(_b[x], -0.10565635408501688) < 1e-7
assert reldif(_b[z], -1.31838978296122256) < 1e-7
* With a constant, and without one where the split lies at 0 or where
* dummies make up the constant, the outcomes are set apart: refused.
gen double xm = x - 1.85
gen d1 = mod(_n, 2)
gen d2 = 1 - d1
program define refused
    capture noisily `0'
    assert _rc == 2000
end
refused logit y x z
refused logit y xm z, noconstant
refused logit y x d1 d2, noconstant
refused probit y x z
refused probit y xm z, noconstant
refused probit y x d1 d2, noconstant
* Every failure at 1.5, the successes' least value: a rule with a constant
* (1.5 and its observations go), none without one.
*   y2 <- as.numeric(x >= 1.5); x1 <- ifelse(y2 == 1, x, 1.5)
*   glm(y2 ~ x1 + z - 1, binomial): logLik -40.134899282013905
gen y2 = x >= 1.5
gen double x1 = cond(y2, x, 1.5)
logit y2 x1 z
assert e(N) < 60
logit y2 x1 z, noconstant
assert e(N) == 60
assert reldif(e(ll), -40.134899282013905) < 1e-10
