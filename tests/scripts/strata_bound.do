* cox and clogit at a boundary: fits with no maximum say so with code 430
* and post nothing; a covariate the likelihood never reads goes as R's
* coxph makes it NA. R's lines beside each case.

* clogit: neither regressor orders the groups alone, but x1 + x2 puts every
* positive on top. R has no finite fit:
*   i <- 1:40; g <- floor((i-1)/4); y <- 1*(i %% 4 == 1); x1 <- (i*7) %% 5
*   x2 <- 3*y - x1 + ((i*3) %% 4)/10
*   clogit(y ~ x1 + x2 + strata(g))   # "Ran out of iterations and did not converge"
drop _all
quietly set obs 40
gen g = int((_n-1)/4)
gen y = mod(_n, 4) == 1
gen double x1 = mod(_n*7, 5)
gen double x2 = 3*y - x1 + mod(_n*3, 4)/10
capture clogit y x1 x2, group(g)
assert _rc == 430
capture matrix list e(b)
assert _rc == 301

* clogit with two positives in every group of five, each pair above the
* other three (not in one order): x orders the groups.
drop _all
quietly set obs 40
gen g = int((_n-1)/5)
gen y = mod(_n, 5) == 1 | mod(_n, 5) == 2
gen double x = mod(_n*7, 3) + 5*y + mod(_n, 5)/10
capture clogit y x, group(g)
assert _rc == 430

* cox: pairs of tied failures, each pair above all later failures, in no
* order within the pair. The exact methods condition on which subjects fail
* together, and rise without end; Breslow's does not:
*   i <- 1:30; t <- floor((i+1)/2); x <- 40 - i + 0.3*(i %% 2); u <- (i*7) %% 5
*   coxph(Surv(t, rep(1, 30)) ~ x + u, ties = "exact")  # did not converge
*   coxph(Surv(t, rep(1, 30)) ~ x + u, ties = "breslow")
*   coef 0.9157819820128 -0.0008354643214, se 0.1734926481 0.1548663639,
*   loglik -76.5929581845 -30.6478533586
drop _all
quietly set obs 30
gen double t = int((_n+1)/2)
gen double x = 40 - _n + 0.3*mod(_n, 2)
gen u = mod(_n*7, 5)
capture cox t x u, exactp
assert _rc == 430
capture cox t x u, exactm
assert _rc == 430
quietly cox t x u, breslow
assert reldif(_b[x], 0.9157819820128) < 1e-7 & reldif(_se[x], 0.1734926481) < 1e-7
assert reldif(_b[u], -0.0008354643214) < 1e-6 & reldif(_se[u], 0.1548663639) < 1e-7
assert reldif(e(ll), -30.6478533586) < 1e-9 & reldif(e(ll_0), -76.5929581845) < 1e-9

* cox: z varies only in stratum 0, where nobody fails; the likelihood never
* reads it (it was posted with a zero variance and 2 degrees of freedom):
*   i <- 1:24; t <- (i*7) %% 13 + 1; g <- i %% 3; d <- 1*(g > 0 & i %% 4 > 0)
*   x <- (i*3) %% 7; z <- ifelse(g == 0, i %% 5, 0)
*   coxph(Surv(t, d) ~ x + z + strata(g), ties = "breslow")
*   coef -0.08354633535 NA, se 0.1622206949, loglik -15.54609018 (1 df)
drop _all
quietly set obs 24
gen double t = mod(_n*7, 13) + 1
gen g = mod(_n, 3)
gen d = g > 0 & mod(_n, 4) > 0
gen double x = mod(_n*3, 7)
gen double z = cond(g == 0, mod(_n, 5), 0)
cox t x z, dead(d) strata(g) nolog
capture local b = _b[z]
assert _rc == 111
assert e(df_m) == 1 & reldif(e(ll), -15.54609018) < 1e-8
assert reldif(_b[x], -0.08354633535) < 1e-7 & reldif(_se[x], 0.1622206949) < 1e-7

* Without strata: z varies only among subjects censored before the first
* failure.
*   i <- 1:20; d <- 1*(i > 4 & i %% 3 > 0); x <- (i*3) %% 7; z <- ifelse(i <= 4, i, 0)
*   coxph(Surv(i, d) ~ x + z, ties = "breslow")
*   coef -0.1928155283 NA, se 0.1764336576, loglik -20.3913069200 -19.7721751934
drop _all
quietly set obs 20
gen double t = _n
gen d = _n > 4 & mod(_n, 3) > 0
gen double x = mod(_n*3, 7)
gen double z = cond(_n <= 4, _n, 0)
quietly cox t x z, dead(d)
capture local b = _b[z]
assert _rc == 111
assert e(df_m) == 1 & reldif(e(ll), -19.7721751934) < 1e-9 & reldif(e(ll_0), -20.3913069200) < 1e-9
assert reldif(_b[x], -0.1928155283) < 1e-7 & reldif(_se[x], 0.1764336576) < 1e-7

* Stratum 0 fails all at time 5, and z varies only there: the exact partial
* likelihood conditions on who fails together and reads no z (it was
* posted with a zero variance and 2 degrees of freedom); Breslow's reads it:
*   i <- 1:24; t <- (i*7) %% 13 + 1; g <- i %% 3; t[g == 0] <- 5
*   x <- (i*3) %% 7; z <- ifelse(g == 0, i %% 5, 0)
*   coxph(Surv(t, rep(1, 24)) ~ x + z + strata(g), ties = "exact")
*   coef 0.02388315727 NA, se 0.1373495253, loglik -21.2092058055 -21.1940716305
*   coxph(Surv(t, rep(1, 24)) ~ x + z + strata(g), ties = "breslow")
*   coef 0.016132941749 -0.007577992476, se 0.1128394928 0.2586021886,
*   loglik -37.8447381389 -37.8345127807
drop _all
quietly set obs 24
gen double t = mod(_n*7, 13) + 1
gen g = mod(_n, 3)
replace t = 5 if g == 0
gen double x = mod(_n*3, 7)
gen double z = cond(g == 0, mod(_n, 5), 0)
quietly cox t x z, strata(g) exactp
capture local b = _b[z]
assert _rc == 111
assert e(df_m) == 1 & reldif(e(ll), -21.1940716305) < 1e-9 & reldif(e(ll_0), -21.2092058055) < 1e-9
assert reldif(_b[x], 0.02388315727) < 1e-7 & reldif(_se[x], 0.1373495253) < 1e-7
quietly cox t x z, strata(g) breslow
assert e(df_m) == 2 & reldif(e(ll), -37.8345127807) < 1e-9
assert reldif(_b[z], -0.007577992476) < 1e-6 & reldif(_se[z], 0.2586021886) < 1e-7

* x1 + x2 orders every failure of stratum 0 and is constant in stratum 1,
* where x1 and x2 vary: along b = (1, 1) the likelihood rises toward its
* bound, and no fitted x'b orders every risk set. R's coxph stops where its
* steps do, with coefficients running together:
*   i <- 1:40; g <- 1*(i > 20); t <- ifelse(g == 1, i - 20, i); x1 <- (i*7) %% 11
*   x2 <- ifelse(g == 1, 5 - x1, 30 - t - x1)
*   coxph(Surv(t, rep(1, 40)) ~ x1 + x2 + strata(g))   # coef 18.02 18.06
* The fit had a missing variance with code 0; it now says it has no maximum.
drop _all
quietly set obs 40
gen g = _n > 20
gen double t = cond(g, _n - 20, _n)
gen double x1 = mod(_n*7, 11)
gen double x2 = cond(g, 5 - x1, 30 - t - x1)
capture cox t x1 x2, strata(g)
assert _rc == 430
capture matrix list e(b)
assert _rc == 301

* clogit: x1 + x2 puts every positive on top in groups 0-4 and is constant
* in groups 5-9, where x1 and x2 vary: the likelihood rises along (1, 1)
* (it was posted with a missing variance):
*   i <- 1:40; g <- floor((i-1)/4); y <- 1*(i %% 4 == 1); x1 <- (i*7) %% 5
*   x2 <- ifelse(g < 5, 3*y - x1 + ((i*3) %% 4)/10, 2 - x1)
*   clogit(y ~ x1 + x2 + strata(g))   # "Loglik converged before variable 1,2; beta may be infinite"
drop _all
quietly set obs 40
gen g = int((_n-1)/4)
gen y = mod(_n, 4) == 1
gen double x1 = mod(_n*7, 5)
gen double x2 = cond(g < 5, 3*y - x1 + mod(_n*3, 4)/10, 2 - x1)
capture clogit y x1 x2, group(g)
assert _rc == 430
