* The perfect-prediction check reads the regressors as doubles. In
* near1e8.csv x8 is 1e8 plus values from 0.2 to 6.9; as floats (8 apart at
* 1e8) every failure would read 1e8 and four successes 1e8 + 8, a rule
* that would drop x8 and those four observations. As doubles x8 predicts
* nothing and both stay. From R, on x8 - 1e8 (an exact difference):
*   d <- read.csv("near1e8.csv"); d$u <- d$x8 - 1e8
*   f <- glm(y ~ x1 + u, family = binomial(L), data = d, weights = fw,
*            control = glm.control(epsilon = 1e-14, maxit = 100))
*   logLik(f); coef(f)
insheet using near1e8.csv, comma double
logit y x1 x8 [fw=fw], nolog
assert e(N) == 97 & e(df_m) == 2
assert reldif(e(ll), -57.6041582236867) < 1e-9
assert reldif(_b[x8], 0.34545272298086) < 1e-6 & reldif(_b[x1], 1.0719577284283) < 1e-6
probit y x1 x8 [fw=fw], nolog
assert e(N) == 97 & e(df_m) == 2
assert reldif(e(ll), -57.8747132082358) < 1e-9
assert reldif(_b[x8], 0.196095575292431) < 1e-6 & reldif(_b[x1], 0.614309612063813) < 1e-6
