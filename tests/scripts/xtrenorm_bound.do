* xtrenorm_bound: random-effects fits whose observations lie beyond the
* smallest double.
program define near
    * near value reference tolerance: absolute difference
    assert abs(`1' - `2') < `3'
end

* Four panels of 1,518 with an offset of 40 + u: at the start every zero
* outcome's probability is below the smallest double (normprob(-40) is
* e^-804), and its logarithm carries the panel: no panel is lost to a floor
* (whose -707.5 a panel would score above the model's -990), and the fit
* climbs from there. The panel effects are small: the 12-point likelihood's
* highest point is at rho 0, the pooled fit, which the fits reach at the
* bound of _atanrho. (Python, numpy's hermgauss, scipy's norm.logcdf and
* log_expit, each panel's log sum by logsumexp, from four starts: probit
* -3975.083178242802 and logit -3994.159647435 at rho 0, the others lower.)
* R:
*   n <- 1:6072; id <- (n - 1) %/% 1518 + 1
*   x1 <- ((n*7) %% 11)/5 - 1; x2 <- ((n*13) %% 17)/8 - 1
*   u <- (((n*37) %% 101) + .5)/101; v <- (((n*53) %% 97) + .5)/97
*   yb <- as.numeric(v < pnorm(.3*x1 - .2*x2 + (id - 2.5)/60 + u - .5))
*   glm(yb ~ x1 + x2, family=binomial(link=l), offset=40 + u,
*       control=glm.control(epsilon=1e-14, maxit=100))
* probit: ll -3975.0831782428, x1 .289824170049951, x2 -.209528586133114,
*         _cons -40.484400061523971
* logit:  ll -3994.15964743501, x1 .455692167855058, x2 -.328827446038610,
*         _cons -40.475063296183308
set obs 6072
gen long id = int((_n - 1)/1518) + 1
gen one = 1
gen double x1 = mod(_n*7, 11)/5 - 1
gen double x2 = mod(_n*13, 17)/8 - 1
gen double u = (mod(_n*37, 101) + .5)/101
gen double v = (mod(_n*53, 97) + .5)/97
gen double yb = v < normprob(.3*x1 - .2*x2 + (id - 2.5)/60 + u - .5)
gen double o40 = 40 + u
matrix b0 = (0, 0, 0, 0)
program define far
    * far model ll b_x1 b_x2 b_cons
    _XTRENORM yb x1 x2, i(id) w(one) b(b0) `1' quad(12) offset(o40) nolog
    assert e(N_cd) == .
    near e(ll) `2' 1e-7
    near _b[x1] `3' 1e-6
    near _b[x2] `4' 1e-6
    near _b[_cons] `5' 1e-6
    assert _b[_atanrho] == -14
end
far probit -3975.0831782428 .289824170049951 -.209528586133114 -40.484400061523971
far logit -3994.15964743501 .455692167855058 -.328827446038610 -40.475063296183308

* Six panels of 150 to 700 counts with a large panel variance, where the
* node products of some panels straddle the smallest doubles near the
* maximum: they are summed as they are, none raised to a floor, so the
* likelihood has no kink and the fit reaches a maximum with its variance.
* Made in R:
*   set.seed(109); sz <- sample(150:700, 6); idp <- rep(1:6, sz)
*   xp <- round(rnorm(sum(sz)), 6); effp <- rnorm(6, 0, 2.5)[idp]
*   yc <- rpois(sum(sz), exp(0.3 + 0.4*xp + effp))
* The 12-point likelihood in Python as above (the Poisson log density by
* scipy's gammaln), at a maximum that BFGS (gtol 1e-9) started from it keeps:
* ll -4357.342850666411 at (.3956523131, 2.7300590695, -.4382256806). The
* program's lngamma() is below the exact ln y! by about 1e-10 a count, which
* adds 2.2e-7 over these 2,427 counts: the tolerance is 1e-6.
insheet using poisson6.csv, double clear
gen one = 1
matrix b0 = (0, 0, 0)
_XTRENORM yc x, i(id) w(one) b(b0) poisson quad(12) nolog
assert e(N_cd) == .
near e(ll) -4357.342850666411 1e-6
near _b[x] .3956523131 1e-5
near _b[_cons] 2.7300590695 1e-5
near _b[_atanrho] -.4382256806 1e-4
assert _se[x] > 0 & _se[x] < .1

drop _all
set memory 20m
* A seeded sweep: panels of 200 to 5,000 at rho near 0 and large, with
* offsets of 0 and 40. The fit with the offset moved by 40 is the same
* model with its constant moved by 40: the same likelihood, no panel lost
* to a floor; and no random-effects fit scores below the pooled fit of
* the same model (rho 0).
program define resweep
    args seed size sd model
    drop _all
    local n = 4*`size'
    quietly set obs `n'
    set seed `seed'
    gen long id = int((_n - 1)/`size') + 1
    gen one = 1
    gen double x1 = invnorm(uniform())
    gen double u = uniform()
    gen double e = `sd'*invnorm(uniform())
    quietly replace e = e[(id - 1)*`size' + 1]
    gen double y = uniform() < normprob(.4*x1 + e + u - .5)
    gen double o40 = 40 + u
    matrix b0 = (0, 0, 0)
    quietly `model' y x1, offset(u)
    local pooled = e(ll)
    quietly _XTRENORM y x1, i(id) w(one) b(b0) `model' quad(12) offset(u) nolog
    assert e(N_cd) == . & e(ll) >= `pooled' - 1e-9
    local ll = e(ll)
    local b = _b[x1]
    quietly _XTRENORM y x1, i(id) w(one) b(b0) `model' quad(12) offset(o40) nolog
    assert e(N_cd) == . & reldif(e(ll), `ll') < 1e-9 & reldif(_b[x1], `b') < 1e-6
end
resweep 1 200 0 probit
resweep 1 200 0 logit
resweep 2 200 1.5 probit
resweep 2 200 1.5 logit
resweep 3 1000 0 probit
resweep 3 1000 0 logit
resweep 4 1000 0.3 probit
resweep 4 1000 0.3 logit
resweep 5 5000 0 probit
resweep 5 5000 0 logit
resweep 6 5000 0.2 probit
resweep 6 5000 0.2 logit
