* Outcomes that several regressors together set apart, which no single
* regressor does: the likelihood has no maximum, and logit, probit and
* mlogit refuse the fit (2000) whatever the base, rather than post the
* point where the iterations stopped. Fits with a maximum go on as before.
*
* sep.csv, made in R 4 by
*   set.seed(1195); n <- 150; x1 <- round(runif(n), 4); x2 <- round(runif(n), 4)
*   ym2 <- ifelse(x1 + x2 > 1.2, 3, 1 + rbinom(n, 1, plogis(x1 - x2)))
*   y3 <- as.integer(ym2 == 3)
* (47, 52 and 51 observations of 1, 2, 3). R's fits have no maximum either:
*   glm(y3 ~ x1 + x2, binomial): "algorithm did not converge", "fitted
*     probabilities numerically 0 or 1 occurred", b -1246.1 1053.3 1047.8
*   multinom(factor(ym2) ~ x1 + x2): convergence 1 (iteration limit),
*     outcome 3: -146.2 123.6 124.4 and growing with maxit
* iris.csv is R's iris (sl sw pl pw, sp 1 setosa, 2, 3): glm(setosa ~ sl +
* sw) with either link gives the same warnings, its index classifying all
* 150 observations.
program define refused
    * refused command...: the command is refused as separated, with the
    * message, and leaves no results
    capture noisily `0'
    assert _rc == 2000
    capture logit
    assert _rc == 301
end
insheet using sep.csv, clear double
log using sep.log
* outcome 3 set apart, as the default base's neighbour and as the base
refused mlogit ym2 x1 x2
refused mlogit ym2 x1 x2, basecategory(3)
refused mlogit ym2 x1 x2, basecategory(1)
refused logit y3 x1 x2
refused logit y3 x1 x2, robust
refused probit y3 x1 x2
log close
* x1 alone leaves the outcomes overlapping: the fits have a maximum.
*   glm(y3 ~ x1, binomial, control=glm.control(epsilon=1e-14, maxit=100)):
*     logLik -76.0182970644, b -3.19445242 4.75045326, se .54117846 .87751828
*   glm(y3 ~ x1, binomial(link="probit"), control=glm.control(epsilon=1e-14)):
*     logLik -75.5994642864, b -1.93796589 2.88628169; se from the observed
*     information, sqrt(diag(solve(optimHess(coef(g), nll)))) with
*     nll <- function(b) -sum(dbinom(y3, 1, pnorm(X %*% b), log=TRUE)):
*     .30214210 .49903072
*   multinom(factor(ym2) ~ x1, reltol=1e-14, maxit=1000): logLik
*     -144.5058446492, outcome 2: .06106271 .10331764, 3: -2.47062042 4.80511721
quietly logit y3 x1
assert abs(e(ll) - (-76.0182970644)) < 1e-6
assert abs(_b[x1] - 4.75045324) < 1e-5 & abs(_se[x1] - .87751828) < 1e-5
quietly probit y3 x1
assert abs(e(ll) - (-75.5994642864)) < 1e-6
assert abs(_b[x1] - 2.88628169) < 1e-5 & abs(_se[_cons] - .30214210) < 1e-5
quietly mlogit ym2 x1, basecategory(1)
assert abs(e(ll) - (-144.5058446492)) < 1e-6
assert abs([3]_b[x1] - 4.80511721) < 1e-4 & abs([2]_b[_cons] - .06106271) < 1e-4

insheet using iris.csv, clear double
gen setosa = sp == 1
log using iris.log
refused probit setosa sl sw
refused logit setosa sl sw
refused mlogit sp sl sw, basecategory(2)
log close

* quasi.csv: the outcome is 1 above x1 + x2 = 4 and 0 below, with both on
* the line; made by
*   set.seed(11957); n <- 80; x1 <- sample(0:4, n, TRUE); x2 <- sample(0:4, n, TRUE)
*   yq <- ifelse(x1 + x2 > 4, 1, ifelse(x1 + x2 < 4, 0, rbinom(n, 1, .5)))
*   ymq <- ifelse(yq == 1, 3, 1 + rbinom(n, 1, .5))
* glm(yq ~ x1 + x2, binomial): "fitted probabilities numerically 0 or 1
* occurred", b -82.3 20.3 20.7, se 12561 3140 3140; multinom(factor(ymq) ~
* x1 + x2) stops at outcome 3's -39.4 9.7 10.2, se 106 27 27. The likelihood
* rises without end along x1 + x2; the fit leaves a coefficient without a
* variance and says it has not converged.
insheet using quasi.csv, clear double
capture noisily logit yq x1 x2
assert _rc == 430
capture noisily probit yq x1 x2
assert _rc == 430
capture noisily mlogit ymq x1 x2
assert _rc == 430
capture noisily mlogit ymq x1 x2, basecategory(3)
assert _rc == 430
capture logit
assert _rc == 301

* the messages, each in the log
quietly infix str80 line 1-80 using sep.log, clear
count if line == "regressors together predict outcome ym2==3 perfectly"
assert r(N) == 3
count if line == "regressors together predict data perfectly"
assert r(N) == 3
quietly infix str80 line 1-80 using iris.log, clear
count if line == "regressors together predict data perfectly"
assert r(N) == 2
count if line == "regressors together predict outcome sp==1 perfectly"
assert r(N) == 1
