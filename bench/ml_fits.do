* Every likelihood estimator on 1,000,000 observations (the random-effects
* and conditional fits in groups of 8, factoring on four variables): each
* timed line is the last line run under a comment line "* fit: ...", and
* set rmsg prints its seconds. bench/ml_fits_ab.py runs this file through
* two programs in turn, and bench/ml_fits_cg.py counts their instructions.
set memory 900m
set obs 1000000
set seed 2026
gen double x1 = invnorm(uniform())
gen double x2 = 2*uniform()
gen float x3 = uniform() - .5
gen long grp = 1 + int((_n - 1)/8)
gen byte one = 1
gen double u = invnorm(uniform())
quietly replace u = u[_n - 1] if grp == grp[_n - 1]
gen double xb = .3 + .4*x1 - .6*x2 + .2*x3 + .5*u
gen byte yb = xb + invnorm(uniform()) > 0
gen byte yo = 1 + (xb + invnorm(uniform()) > -.5) + (xb + invnorm(uniform()) > .8)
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
gen double z1 = x1 + .7*invnorm(uniform())
gen double z2 = x1 + .8*invnorm(uniform())
gen double z3 = x1 + x2 + invnorm(uniform())
gen double z4 = x2 + .9*invnorm(uniform())
matrix B1 = (0, 0, 0, 0, .5)
matrix B2 = (0, 0, 0, 0, -.5, .1)
set rmsg on
* fit: logit
quietly logit yb x1 x2 x3
* fit: probit
quietly probit yb x1 x2 x3
* fit: mlogit
quietly mlogit ym x1 x2 x3
* fit: ologit
quietly ologit yo x1 x2 x3
* fit: oprobit
quietly oprobit yo x1 x2 x3
* fit: tobit
quietly tobit yc x1 x2 x3, ll(0)
* fit: cnreg
quietly cnreg yc x1 x2 x3, censored(cl)
* fit: clogit
quietly clogit yb x1 x2 x3, group(grp)
* fit: cox
quietly cox t x1 x2 x3, dead(d)
* fit: factor, ml
quietly factor z1 z2 z3 z4, ml factors(1)
* fit: re probit
quietly _XTRENORM yb x1 x2 x3, i(grp) w(one) b(B1) probit
* fit: re logit
quietly _XTRENORM yb x1 x2 x3, i(grp) w(one) b(B1) logit
* fit: re cloglog
quietly _XTRENORM yb x1 x2 x3, i(grp) w(one) b(B1) cloglog
* fit: re poisson
quietly _XTRENORM cnt x1 x2 x3, i(grp) w(one) b(B1) poisson
* fit: re regress
quietly _XTRENORM ylin x1 x2 x3, i(grp) w(one) b(B2) regress
* fit: re intreg
quietly _XTRENORM lo hi x1 x2 x3, i(grp) w(one) b(B2) intreg cvar(ci)
