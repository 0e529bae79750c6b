* xtrenorm_r: random-effects fits of a recorded panel (30 panels of 5) against R
* The reference values come from R 4 with lme4 (Debian's r-cran-lme4),
* on panel.csv read by read.csv:
*   p <- glmer(yb ~ x1 + x2 + (1|id), data=d, family=binomial(link="probit"), nAGQ=12,
*              control=glmerControl(optimizer="bobyqa", optCtrl=list(maxfun=1e5), tolPwrss=1e-12))
*   l <- the same with family=binomial;  q <- the same with yc and family=poisson
*   logLik(p); fixef(p); 2*log(getME(p, "theta"))   (the ancillary a = ln sigma_u^2)
*   r <- lmer(yl ~ x1 + x2 + (1|id), data=d, REML=FALSE); logLik(r); fixef(r); VarCorr(r)
* glmer's Poisson log likelihood leaves out a constant; that model's and the
* interval regression's likelihoods were written out in R over an 80-point
* Gauss-Hermite rule (Golub-Welsch: nodes the eigenvalues of the Jacobi
* matrix with off-diagonal sqrt(i/2), weights sqrt(pi) times the squared
* first components) and maximized with optim (BFGS, then Nelder-Mead,
* reltol 1e-15):
*   intreg_lf: ifelse(c == 1, dnorm(lo, xb, se, log=TRUE),
*              ifelse(c == 2, pnorm((hi - xb)/se, log.p=TRUE),
*              ifelse(c == 3, pnorm((lo - xb)/se, lower.tail=FALSE, log.p=TRUE),
*                     log(pnorm((hi - xb)/se) - pnorm((lo - xb)/se)))))
*   pois_lf:   dpois(yc, exp(xb + v), log=TRUE)
*   per panel: log(sum(gw * sapply(sqrt(2) * su * gx, function(u) exp(sum(lf(ix, u))))) / sqrt(pi))
program define near
    * near value reference tolerance: absolute difference
    assert abs(`1' - `2') < `3'
end
insheet using panel.csv, double
gen one = 1

* Probit: glmer logLik -88.55461841, (Intercept) 0.3034594286, x1 0.553598187,
* x2 -0.151162647, 2 log theta -0.699980025.
matrix b0 = (0, 0, 0, 0)
_XTRENORM yb x1 x2, i(id) w(one) b(b0) probit quad(30) nolog
near e(ll) -88.55461841 1e-6
near _b[_cons] 0.3034594286 1e-5
near _b[x1] 0.553598187 1e-5
near _b[x2] -0.151162647 1e-5
near _b[_atanrho] -0.699980025 1e-4
assert "`e(cmd)'" == "xtprobit" & e(N) == 150 & e(df_m) == 2

* Logit: glmer logLik -88.48959889, (Intercept) 0.5285491521, x1 0.9415369394,
* x2 -0.2766513584, 2 log theta 0.371216098.
_XTRENORM yb x1 x2, i(id) w(one) b(b0) logit quad(30) nolog
near e(ll) -88.48959889 1e-6
near _b[_cons] 0.5285491521 1e-5
near _b[x1] 0.9415369394 1e-5
near _b[x2] -0.2766513584 1e-5
near _b[_atanrho] 0.371216098 1e-4
assert "`e(cmd)'" == "xtlogit"

* Poisson: glmer (Intercept) 0.3999755628, x1 0.2941491593, x2 -0.2870652,
* 2 log theta -1.301732854; the written-out likelihood's maximum -233.8682077
* at (0.2941491493, -0.2870651485, 0.3999754656, -1.301732534).
_XTRENORM yc x1 x2, i(id) w(one) b(b0) poisson quad(80) nolog
near e(ll) -233.8682077 1e-6
near _b[_cons] 0.3999755628 1e-5
near _b[x1] 0.2941491593 1e-5
near _b[x2] -0.2870652 1e-5
near _b[_atanrho] -1.301732854 1e-4
assert "`e(cmd)'" == "xtpoiss"

* Linear: lmer logLik -204.2829467, (Intercept) 1.306651832, x1 0.5497411407,
* x2 -0.6980760567, standard deviations 0.812205121 (id) and 0.785125986.
matrix b0 = (0, 0, 1, 1, 1)
_XTRENORM yl x1 x2, i(id) w(one) b(b0) regress nolog
near e(ll) -204.2829467 1e-6
near _b[_cons] 1.306651832 1e-6
near _b[x1] 0.5497411407 1e-6
near _b[x2] -0.6980760567 1e-6
near abs(_b[_lnsigu]) 0.812205121 1e-6
near abs(_b[_lnsige]) 0.785125986 1e-6

* Interval: the written-out likelihood's maximum -196.274091 at x1 0.6153454166,
* x2 -0.6718886674, _cons 1.326835849, sigma_u 0.8188291389, sigma_e 0.7951716663.
matrix b0 = (0.5, -0.7, 1.3, 0.8, 0.8)
_XTRENORM lo hi x1 x2, i(id) w(one) b(b0) intreg cvar(cens) quad(80) nolog
near e(ll) -196.274091 1e-6
near _b[x1] 0.6153454166 1e-6
near _b[x2] -0.6718886674 1e-6
near _b[_cons] 1.326835849 1e-6
near abs(_b[_lnsigu]) 0.8188291389 1e-6
near abs(_b[_lnsige]) 0.7951716663 1e-6
assert "`e(cmd)'" == "xtintreg" & "`e(depvar)'" == "lo"
* The same from _lnsigu = 0, a saddle (the gradient in it is 0 there and
* the likelihood curves up along it): the fit moves off to the maximum.
matrix b0 = (0.5, -0.7, 1.3, 0, 0.8)
_XTRENORM lo hi x1 x2, i(id) w(one) b(b0) intreg cvar(cens) quad(80) nolog
near e(ll) -196.274091 1e-6
near abs(_b[_lnsigu]) 0.8188291389 1e-6

* An offset of large location: the constant takes it up. From the start
* (0, 0, 0, .5), whose constant leaves every index near 1e8 (every
* probability 0 or 1), the fits reach the maxima above: the model with the
* offset .5*x2 + 1e8 is glmer's with x2's coefficient less .5 and the
* constant less 1e8.
gen double O8 = .5*x2 + 1e8
program define offrow
    * offrow model ll _cons x1 x2 _atanrho
    _XTRENORM yb x1 x2, i(id) w(one) b(bs) `1' offset(O8) quad(30) nolog
    near e(ll) `2' 1e-6
    near _b[_cons]+1e8 `3' 1e-5
    near _b[x1] `4' 1e-5
    near _b[x2]+.5 `5' 1e-5
    near _b[_atanrho] `6' 1e-4
end
matrix bs = (0, 0, 0, .5)
offrow probit -88.55461841 0.3034594286 0.553598187 -0.151162647 -0.699980025
offrow logit -88.48959889 0.5285491521 0.9415369394 -0.2766513584 0.371216098

* Without a constant, the column of ones takes up the offset's location,
* and the interval regression's start its constant: at offsets .5*x2 + s
* of s 20, 1e6 and 1e8 the fits reach glmer's maxima above and the
* interval regression's written-out maximum, from a start whose index lies
* s from the data.
program define offnc
    * offnc s: the fits at the offset .5*x2 + s
    capture drop Os
    gen double Os = .5*x2 + `1'
    matrix bs = (0, 0, 0, .5)
    _XTRENORM yb one x1 x2, i(id) w(one) b(bs) probit noconstant offset(Os) quad(30) nolog
    near e(ll) -88.55461841 1e-6
    near _b[one]+`1' 0.3034594286 1e-5
    near _b[x1] 0.553598187 1e-5
    near _b[x2]+.5 -0.151162647 1e-5
    near _b[_atanrho] -0.699980025 1e-4
    assert e(N_cd) == .
    _XTRENORM yb one x1 x2, i(id) w(one) b(bs) logit noconstant offset(Os) quad(30) nolog
    near e(ll) -88.48959889 1e-6
    near _b[one]+`1' 0.5285491521 1e-5
    near _b[x1] 0.9415369394 1e-5
    near _b[x2]+.5 -0.2766513584 1e-5
    near _b[_atanrho] 0.371216098 1e-4
    matrix bs = (0.5, -0.7, 1.3, 0.8, 0.8)
    _XTRENORM lo hi x1 x2, i(id) w(one) b(bs) intreg cvar(cens) offset(Os) quad(80) nolog
    near e(ll) -196.274091 1e-6
    near _b[x1] 0.6153454166 1e-6
    near _b[x2]+.5 -0.6718886674 1e-6
    near _b[_cons]+`1' 1.326835849 1e-6
    near abs(_b[_lnsigu]) 0.8188291389 1e-6
    near abs(_b[_lnsige]) 0.7951716663 1e-6
    assert e(N_cd) == .
end
offnc 20
offnc 1e6
offnc 1e8

* From starts where the Hessian is not negative definite (its pivot of
* _cons, then of _atanrho, is dropped by the plain inverse) the fits go on
* to the maximum. The references come from python 3 alone (no numpy):
*   linear: the exact normal likelihood of each panel (V = se2 I + su2 J,
*   V^-1 = I/se2 - su2/(se2 (se2 + n su2)) J, ln det V = (n-1) ln se2 +
*   ln(se2 + n su2)), beta by GLS, maximized over (ln su, ln se) by
*   Nelder-Mead: ll -361.82496233 (lme4's lmer(REML=FALSE) agrees),
*   x1 0.6779601008, x2 -1.129585629, _cons 1.032059695, su 0.4536404347,
*   se 1.417412041;
*   probit: per panel ln(sum_t w_t prod_i Phi(q_i (xb_i + sqrt(2 rho/(1-rho))
*   x_t))) - ln sqrt(pi) with the 8-point Gauss-Hermite rule (nodes by Newton
*   on the Hermite recurrence, weights summing to sqrt(pi)), Phi by
*   math.erfc, rho = e^a / (1 + e^a), maximized by Nelder-Mead: ll
*   -132.220110 at x1 0.2806964, x2 -0.0499210, _cons 0.1556011, a -1.622401.
drop _all
insheet using panel_ystar.csv, double
sort id
gen one = 1
matrix b0 = (0, 0, 0, 1, 1)
_XTRENORM ystar x1 x2, i(id) w(one) b(b0) regress nolog
near e(ll) -361.82496233 1e-6
near _b[x1] 0.6779601008 1e-5
near _b[x2] -1.129585629 1e-5
near _b[_cons] 1.032059695 1e-5
near abs(_b[_lnsigu]) 0.4536404347 1e-5
near abs(_b[_lnsige]) 1.417412041 1e-5
* From _lnsigu = 0 the gradient in it is exactly 0 and the likelihood
* curves up along it (a saddle): the fit moves off it to the same maximum,
* with a variance for every coefficient. statsmodels 0.13 agrees:
*   d = pandas.read_csv("panel.csv")
*   smf.mixedlm("ystar ~ x1 + x2", d, groups=d["id"]).fit(reml=False).llf
*     == -361.8249623258715; sqrt(cov_re) 0.4536408, sqrt(scale) 1.4174120
matrix b0 = (0, 0, 0, 0, 1)
_XTRENORM ystar x1 x2, i(id) w(one) b(b0) regress nolog
near e(ll) -361.82496233 1e-6
near abs(_b[_lnsigu]) 0.4536404347 1e-5
near abs(_b[_lnsige]) 1.417412041 1e-5
matrix V = e(V)
assert V[4,4] > 0 & V[5,5] > 0
matrix bz = (0, 0, 0, 3)
_XTRENORM yb x1 x2, i(id) w(one) b(bz) probit norefine nolog
near e(ll) -132.220110 1e-5
near _b[x1] 0.2806964 1e-4
near _b[x2] -0.0499210 1e-4
near _b[_cons] 0.1556011 1e-4
near _b[_atanrho] -1.622401 1e-4
