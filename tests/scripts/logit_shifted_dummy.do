* A dummy shifted by 1e10 (exact in doubles) beside the other three dummies
* and a constant: the four make up the constant 1e10 + 1, so the last dummy
* goes, as it goes beside the unshifted dummy, and every fit reaches its
* maximum. The sums about the means that decide it are plain running totals
* of deviations taking two values per dummy: their rounding adds up
* observation after observation instead of cancelling, and, read as if it
* cancelled, it once left x6 a remainder of 1e-6 of its length, kept it, and
* each fit wandered along the flat direction to "convergence not achieved"
* (or, for probit, to coefficients of 5e9 with code 0).
*
* Reference values: the data below written with
*   format x1 x2 %24.17g
*   outsheet yb x1 x2 x3 x4 x5 x6 using fx.csv, comma
* then in R, x3 centred exactly (x3 - 1e10 is the dummy; x3 - mean(x3)
* would round the mean at 1e10 and leave 1e-6 of the constant in it):
*   d <- read.csv("fx.csv"); cen <- function(v) v - mean(v)
*   X <- data.frame(yb=d$yb, x1=cen(d$x1), x2=cen(d$x2), x3=cen(d$x3 - 1e10),
*                   x4=cen(d$x4), x5=cen(d$x5), x6=cen(d$x6))
*   qr(cbind(1, as.matrix(X[,-1])), tol=1e-7)$rank           # 6: x6 goes
*   m <- glm(yb ~ x1+x2+x3+x4+x5, family=binomial(link="logit"), data=X,
*            control=glm.control(epsilon=1e-15, maxit=100))
*   logLik(m); coef(m); sqrt(diag(vcov(m)))                  # and link="probit"

program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %20.0g `a' " where " %20.0g `b' " is expected"
        exit 9
    }
end

set obs 5000
set seed 95
gen double x1 = 100*invnorm(uniform())
gen double x2 = invnorm(uniform())
gen byte g = int(4*uniform())
gen double x3 = (g==0) + 1e10
gen double x4 = g==1
gen double x5 = g==2
gen double x6 = g==3
gen double eta = .3 - .002*x1 - .6*x2 - .2*x4 + x5 + .2*x6
gen byte yb = uniform() < 1/(1+exp(-eta))
gen double y = 4 + eta + invnorm(uniform())
gen byte yo = 1 + (eta + invnorm(uniform()) > 0) + (eta + invnorm(uniform()) > 1)
gen byte cv = y < 3.5
gen double d1 = x3 - 1e10

* The decision itself, as _rmcoll reports it (R's qr above keeps rank 6).
_rmcoll x1 x2 x3 x4 x5 x6
assert "`r(varlist)'" == "x1 x2 x3 x4 x5"

* glm, logit: logLik -3017.50597483217
*   b  x1 -0.00191151702446328  x2 -0.647191774692901  x3 -0.295277257488713
*      x4 -0.498962683718384    x5  0.734843974749048
*   se x1 0.000312954003010906  x2 0.0336050589768569  x3 0.0852792817992528
*      x4 0.0857671561895866    x5 0.0906523151146169
logit yb x1 x2 x3 x4 x5 x6
assert e(df_m) == 5
relnear e(ll) -3017.50597483217 1e-9 "logit: ll"
relnear _b[x1] -.00191151702446328 1e-6 "logit: b[x1]"
relnear _b[x2] -.647191774692901 1e-6 "logit: b[x2]"
relnear _b[x3] -.295277257488713 1e-6 "logit: b[x3]"
relnear _b[x4] -.498962683718384 1e-6 "logit: b[x4]"
relnear _b[x5] .734843974749048 1e-6 "logit: b[x5]"
relnear _se[x1] .000312954003010906 1e-6 "logit: se[x1]"
relnear _se[x2] .0336050589768569 1e-6 "logit: se[x2]"
relnear _se[x3] .0852792817992528 1e-6 "logit: se[x3]"
relnear _se[x4] .0857671561895866 1e-6 "logit: se[x4]"
relnear _se[x5] .0906523151146169 1e-6 "logit: se[x5]"

* glm, probit: logLik -3017.74689648514
*   b  x1 -0.00114075127922591  x3 -0.179525320471759  x5 0.439250377640871
* glm's vcov for probit is the expected information's; the observed one at
* glm's maximum (as this fit and a Newton step read it), in R:
*   M <- model.matrix(m); eta <- drop(M %*% coef(m)); y <- X$yb
*   l1 <- exp(dnorm(eta, log=TRUE) - pnorm(eta, log.p=TRUE))
*   l0 <- exp(dnorm(eta, log=TRUE) - pnorm(eta, lower.tail=FALSE, log.p=TRUE))
*   w <- ifelse(y == 1, l1 * (eta + l1), l0 * (l0 - eta))
*   sqrt(diag(solve(crossprod(M, w * M))))
*   se x1 0.000189059880585232  x3 0.0520481927063079  x5 0.0538414539318603
probit yb x1 x2 x3 x4 x5 x6
assert e(df_m) == 5
relnear e(ll) -3017.74689648514 1e-9 "probit: ll"
relnear _b[x1] -.00114075127922591 1e-6 "probit: b[x1]"
relnear _b[x3] -.179525320471759 1e-6 "probit: b[x3]"
relnear _b[x5] .439250377640871 1e-6 "probit: b[x5]"
relnear _se[x1] .000189059880585232 1e-6 "probit: se[x1]"
relnear _se[x3] .0520481927063079 1e-6 "probit: se[x3]"
relnear _se[x5] .0538414539318603 1e-6 "probit: se[x5]"

* The other likelihood fits keep the columns they keep beside the unshifted
* dummy d1 and reach the same maximum: x6 goes in both, the same log
* likelihood and the same slopes.
* same cmd opts: the fit on x3 against the fit on d1.
program define same
    args cmd opts
    quietly `cmd' x1 x2 d1 x4 x5 x6 `opts'
    local ll = e(ll)
    local df = e(df_m)
    local b = _b[x2]
    local s = _se[x2]
    quietly `cmd' x1 x2 x3 x4 x5 x6 `opts'
    assert e(df_m) == `df'
    relnear e(ll) `ll' 1e-9 "`cmd': ll"
    relnear _b[x2] `b' 1e-6 "`cmd': b[x2]"
    relnear _se[x2] `s' 1e-6 "`cmd': se[x2]"
end
same "tobit y" ", ll(4)"
same "cnreg y" ", censored(cv)"
same "ologit yo"
same "oprobit yo"
same "mlogit yo"
