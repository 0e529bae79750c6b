* A full GEE fit looped from the engine steps: _GEEBT for the coefficient step
* and the variance, _GEEUC for the correlation sums, _GEERC for the matrix.
* Reference values from R's geepack on the same panel (panel.csv), with
*   f <- geeglm(y ~ x1 + x2, id=id, waves=t, data=d, family=fam, corstr=cs,
*               control=geese.control(epsilon=1e-12, maxit=200))
*   coef(f); summary(f)$coefficients[, "Std.err"]; summary(f)$corr$Estimate
* The moment estimators are geepack's: phi = sum(r^2)/N with Pearson
* residuals r; exchangeable alpha = sum of pair products / pairs / phi; AR(1)
* alpha solves sum over pairs of (r_j r_k / phi - alpha^L) L alpha^(L-1) = 0.
insheet using panel.csv, comma double
sort id t
gen byte one = 1
* Pair counts by lag, from the lag sums of a residual of 1.
_GEEUC one one, a(C) ty(statm) l(one) by(id) b(3) n(4) fixsing
_GEEUC one one, a(npairs) ty(exchan) l(one) by(id) b(0) n(4) fixsing

program define geefit
    args y link fam corr vexp nv
    if "`nv'" == "" {
        local nv one
    }
    global S_X_link `link'
    global S_X_mvar `fam'
    global S_X_corr `corr'
    global S_X_con 1
    matrix b = J(1, 3, 0)
    matrix colnames b = x1 x2 _cons
    matrix R = I(4)
    scalar alpha = .3
    local d 1
    local i 0
    while `d' > 1e-13 & `i' < 200 {
        capture drop mu
        matrix score double mu = b
        _GEEBT x1 x2, mui(mu) N(`nv') by(id) wvar(one) depv(`y') xx(A) xy(B) b1(b) R(R) n(4) t(t)
        matrix bn = (syminv(A) * B)'
        matrix colnames bn = x1 x2 _cons
        local d = mreldif(bn, b)
        matrix b = bn
        * Pearson residuals at the means of the step's coefficients
        capture drop r
        gen double r = (`y' - mu) / sqrt(`vexp')
        capture drop ss
        gen double ss = sum(r^2)
        scalar phi = ss[_N] / _N
        if "`corr'" == "exchan" {
            _GEEUC r one, a(S) ty(exchan) l(r) by(id) b(0) n(4) fixsing
            local d = max(`d', reldif(alpha, S / npairs / phi))
            scalar alpha = S / npairs / phi
            _GEERC, c(exchan) a(alpha) r(R) n(4)
        }
        if "`corr'" == "arm" {
            _GEEUC r one, a(L) ty(statm) l(r) by(id) b(3) n(4) fixsing
            local a0 = alpha
            local k 0
            while `k' < 30 {
                local g 0
                local h 0
                local l 1
                while `l' <= 3 {
                    local res = L[1, `l'+1] / phi - C[1, `l'+1] * alpha^`l'
                    local g = `g' + `l' * alpha^(`l'-1) * `res'
                    local h = `h' + `l' * (`l'-1) * alpha^(`l'-2) * `res' - `l'^2 * C[1, `l'+1] * alpha^(2*`l'-2)
                    local l = `l' + 1
                }
                scalar alpha = alpha - `g' / `h'
                local k = `k' + 1
            }
            local d = max(`d', reldif(`a0', alpha))
            matrix P = (1, alpha, alpha^2, alpha^3)
            _GEERC, c(arm) a(P) r(R) n(4)
        }
        local i = `i' + 1
    }
    * The sandwich variance from the variance-mode pass.
    capture drop mu
    matrix score double mu = b
    scalar acc = 0
    _GEEBT x1 x2, mui(mu) N(`nv') by(id) wvar(one) depv(`y') xx(A) xy(B) b1(b) R(R) n(4) t(t) phi(acc) robust
    matrix V = syminv(A) * B * syminv(A)
    matrix se = vecdiag(V)
end

program define near
    args have want
    if reldif(`have', `want') > 1e-8 {
        display "`have' is not near `want'"
        exit 9
    }
end

program define check
    args b1 b2 b3 s1 s2 s3 a
    near b[1,1] `b1'
    near b[1,2] `b2'
    near b[1,3] `b3'
    near sqrt(se[1,1]) `s1'
    near sqrt(se[1,2]) `s2'
    near sqrt(se[1,3]) `s3'
    if "`a'" != "" {
        near alpha `a'
    }
end

geefit yc identity gauss indep 1
check 0.392771320326395 -1.01402575303858 0.869939916246756 0.137755566864129 0.459659995412396 0.274698782750382
near phi 1.56599745894719
geefit yc identity gauss exchan 1
check 0.523636714404707 -0.98559623733076 0.874497155337196 0.118030770684095 0.450704772326839 0.267097067631654 0.485927437269042
geefit yc identity gauss arm 1
check 0.507605575993124 -1.00067032195021 0.917797145189632 0.108935410996173 0.467003339402632 0.270850094987029 0.632230399588207

geefit yb logit binom indep mu*(1-mu)
check 0.590134736166441 1.43398125288297 -0.570105323646788 0.219198616815123 0.896064500574431 0.406812203719055
geefit yb logit binom exchan mu*(1-mu)
check 0.622394979778616 1.46550796035811 -0.580305342763786 0.215852804471156 0.897562419611003 0.407370393427244 0.0672161376687449
geefit yb logit binom arm mu*(1-mu)
check 0.61472901418013 1.4642137197586 -0.578635084641131 0.216847253371969 0.894659684300501 0.405057012536437 0.0884099473496723

geefit yp log poiss indep mu
check 0.334196525524595 0.0527305354621357 -0.0815828664708548 0.112386807897799 0.257057840992385 0.190312599500838
geefit yp log poiss exchan mu
check 0.368471845724747 0.0446385572712623 -0.0751302197519655 0.102156714218664 0.259031628632398 0.189841498200657 0.208405564761099
geefit yp log poiss arm mu
check 0.354320471566997 0.075129408321439 -0.0976284238739525 0.101913758094108 0.262088886240173 0.191839748395998 0.264727983941946

* Grouped binomial data: the denominator N enters the probit and cloglog
* steps in every column, so the fits agree with geepack's on
*   cbind(succ, trials - succ) ~ x1 + x2, family = binomial("probit") (or
*   "cloglog"), corstr = "independence", with trials <- 1 + id %% 3 and
*   succ <- pmin(yp, trials).
gen double trials = 1 + mod(id, 3)
gen double succ = min(yp, trials)
geefit succ probit binom indep mu*(1-mu/trials) trials
check 0.281036428934349 0.113541499839233 -0.318812091872283 0.0970808319612179 0.28194825057957 0.179135194398951
geefit succ cloglog binom indep mu*(1-mu/trials) trials
check 0.352108590167879 0.144579725222156 -0.768779076986284 0.123049919442971 0.350120313876183 0.226415898033402
