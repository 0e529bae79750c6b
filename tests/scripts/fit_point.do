* Every likelihood fit posts the statistics of the coefficients it posts:
* the log likelihood and the standard errors of a fit at the default
* tolerance are those the same fit gives at tolerance 1e-10, to 1e-12 and
* 1e-7 of their size (tolrow below). A fit that stops where its last
* Newton step lands, with the log likelihood and variance of the point that
* step started from, misses both by the size of that step.
set memory 64m
set obs 4000
set seed 107
gen double x1 = invnorm(uniform())
gen double x2 = 2*uniform()
gen double off = .5*x2
gen double O8 = .5*x2 + 1e8
gen int grp = 1 + int((_n - 1)/8)
gen double one = 1
gen double u = invnorm(uniform())
replace u = u[_n - 1] if grp == grp[_n - 1]
gen double xb = .3 + .4*x1 - .6*x2 + .5*u
gen byte yb = xb + invnorm(uniform()) > 0
gen byte yo = 1 + (xb + invnorm(uniform()) > -.5) + (xb + invnorm(uniform()) > .8)
gen byte y3 = yo == 3
gen byte ym = 1 + (uniform() < .3 + .1*x1) + 2*(uniform() < .2 - .05*x2)
gen double yc = max(0, 1 + xb + invnorm(uniform()))
gen byte cl = yc == 0
gen int cnt = int(exp(.2 + .3*x1 - .2*x2 + .3*u) * (1 + uniform()))
gen double ylin = xb + invnorm(uniform())
gen byte ci = cond(mod(_n, 3) == 0, 1, 4)
gen double lo = cond(ci == 1, ylin, int(ylin*2)/2)
gen double hi = cond(ci == 1, ylin, lo + .5)
gen double t = -ln(uniform()) * exp(-.5*x1 + .4*x2)
gen byte d = uniform() < .8

* tolrow "fit": the fit as given and again with tolerance(1e-10) added to
* its options (its last word starts them).
program define tolrow
    quietly `0'
    matrix U_V0 = e(V)
    scalar U_ll0 = e(ll)
    quietly `0' tolerance(1e-10)
    matrix U_V1 = e(V)
    scalar U_ll1 = e(ll)
    if abs(U_ll0 - U_ll1) > 1e-12 * abs(U_ll1) {
        display "`0': ll " %20.0g U_ll0 " where " %20.0g U_ll1 " is expected"
        exit 9
    }
    local k = colsof(U_V1)
    local i = 1
    while `i' <= `k' {
        scalar U_s0 = sqrt(el(U_V0,`i',`i'))
        scalar U_s1 = sqrt(el(U_V1,`i',`i'))
        if abs(U_s0 - U_s1) > 1e-7 * U_s1 | U_s0 == . {
            display "`0': se[`i'] " %20.0g U_s0 " where " %20.0g U_s1 " is expected"
            exit 9
        }
        local i = `i' + 1
    }
end

tolrow probit y3 x1 x2,
tolrow probit yb x1 x2, offset(off)
tolrow logit yb x1 x2,
tolrow mlogit ym x1 x2,
tolrow ologit yo x1 x2,
tolrow oprobit yo x1 x2,
tolrow tobit yc x1 x2, ll(0)
tolrow cnreg yc x1 x2, censored(cl)
tolrow clogit yb x1 x2, group(grp)
tolrow cox t x1 x2, dead(d)
matrix B0 = (0, 0, 0, .5)
tolrow _XTRENORM y3 x1 x2, i(grp) w(one) b(B0) probit nolog norefine
tolrow _XTRENORM yb x1 x2, i(grp) w(one) b(B0) logit nolog
tolrow _XTRENORM y3 x1 x2, i(grp) w(one) b(B0) cloglog nolog norefine
tolrow _XTRENORM cnt x1 x2, i(grp) w(one) b(B0) poisson nolog
matrix B0 = (0, 0, 0, -.5, .1)
tolrow _XTRENORM ylin x1 x2, i(grp) w(one) b(B0) regress nolog
tolrow _XTRENORM lo hi x1 x2, i(grp) w(one) b(B0) intreg cvar(ci) nolog

* An offset of large mean gives the fit of the offset without it: the
* constant takes up the mean, the slopes are the same. The likelihood is
* not rounding at the scale of the mean, so the last step is taken as at
* the offset's own scale.
quietly probit yb x1 x2, offset(off)
matrix U_b0 = e(b)
quietly probit yb x1 x2, offset(O8)
matrix U_b1 = e(b)
check abs(el(U_b1,1,1) - el(U_b0,1,1)) < 1e-8 * abs(el(U_b0,1,1))
check abs(el(U_b1,1,2) - el(U_b0,1,2)) < 1e-8 * abs(el(U_b0,1,2))
