* Fits stop at the same maximum in any units. Each row fits a model on
* unit-scale data and again with every coefficient made small by the units
* (every regressor in large units, or the dependent variable in small
* ones), undoes the units and compares coefficients, variances, the log
* likelihood and the model test (unitrow, in lib/).
set memory 64m
set obs 5000
set seed 3
gen double x1 = 40 + 10*invnorm(uniform())
gen double x2 = uniform()
gen double inc = 30000 + 500*x1 + 8000*x2 + 9000*invnorm(uniform())
gen int grp = 1 + int((_n - 1)/5)
gen double one = 1
* A binary outcome that income predicts in part, and three ordered ones.
gen byte yb = inc + 15000*invnorm(uniform()) > 50000
gen byte yo = 1 + (inc > 45000) + (inc > 55000)

* -- clogit: one regressor in dollars times a thousand; no constant --
gen double incs = inc/1e4
gen double inc8 = inc*1e3
undo A 1 1 1 1e7
unitrow "clogit yb incs, group(grp)" "clogit yb inc8, group(grp)" A

* -- logit and mlogit without a constant: every regressor times 1e8 --
gen double X8 = x1*1e8
gen double Z8 = x2*1e8
matrix A = I(2) * 1e8
unitrow "logit yb x1 x2, noconstant" "logit yb X8 Z8, noconstant" A
matrix A = I(4) * 1e8
unitrow "mlogit yo x1 x2, noconstant" "mlogit yo X8 Z8, noconstant" A

* -- tobit and cnreg: the dependent variable in millions --
gen double yc = max(inc/1e4 - 4.5, 0)
gen double ycm = yc*1e-6
gen byte cl = yc == 0
* The density of each uncensored observation is in the units of y.
quietly count if yc > 0
local nu = r(N)
matrix A = I(4) * 1e6
unitrow "tobit yc x1 x2, ll(0)" "tobit ycm x1 x2, ll(0)" A `nu'*ln(1e-6)
unitrow "cnreg yc x1 x2, censored(cl)" "cnreg ycm x1 x2, censored(cl)" A `nu'*ln(1e-6)

* -- random effects: the linear model and the interval model with the
* -- dependent variable in units of 1e-6, from a start in the same units --
gen double u = invnorm(uniform())
replace u = u[_n - 1] if grp == grp[_n - 1]
gen double ylin = incs + 0.5*u
gen double ylm = ylin*1e-6
matrix bb = (0, 0, 4, 0.5, 0.5)
matrix bbm = bb*1e-6
matrix A = I(5) * 1e6
unitrow "_XTRENORM ylin x1 x2, i(grp) w(one) b(bb) regress nolog" "_XTRENORM ylm x1 x2, i(grp) w(one) b(bbm) regress nolog" A e(N)*ln(1e-6)
* Intervals of width .5, and every third value exact.
gen byte ci = cond(mod(_n, 3) == 0, 1, 4)
gen double lo = cond(ci == 1, ylin, int(ylin*2)/2)
gen double hi = cond(ci == 1, ylin, lo + 0.5)
gen double lom = lo*1e-6
gen double him = hi*1e-6
quietly count if ci == 1
local np = r(N)
unitrow "_XTRENORM lo hi x1 x2, i(grp) w(one) b(bb) intreg cvar(ci) nolog" "_XTRENORM lom him x1 x2, i(grp) w(one) b(bbm) intreg cvar(ci) nolog" A `np'*ln(1e-6)

* -- equal importance weights far below one: each fit is the unweighted one
* -- with its likelihood times the weight (wtrow, in lib/) --
gen double w14 = 1e-14
gen double w16 = 1e-16
gen double w20 = 1e-20
local cmd "ologit yo x1 x2"
wtrow "`cmd'" "`cmd' [iw=w14]" 1e-14
wtrow "`cmd'" "`cmd' [iw=w16]" 1e-16
wtrow "`cmd'" "`cmd' [iw=w20]" 1e-20
local cmd "oprobit yo x1 x2"
wtrow "`cmd'" "`cmd' [iw=w14]" 1e-14
wtrow "`cmd'" "`cmd' [iw=w16]" 1e-16
wtrow "`cmd'" "`cmd' [iw=w20]" 1e-20
local cmd "mlogit yo x1 x2"
wtrow "`cmd'" "`cmd' [iw=w14]" 1e-14
wtrow "`cmd'" "`cmd' [iw=w16]" 1e-16
wtrow "`cmd'" "`cmd' [iw=w20]" 1e-20
wtrow "clogit yb x1 x2, group(grp)" "clogit yb x1 x2 [iw=w14], group(grp)" 1e-14
wtrow "clogit yb x1 x2, group(grp)" "clogit yb x1 x2 [iw=w16], group(grp)" 1e-16
wtrow "clogit yb x1 x2, group(grp)" "clogit yb x1 x2 [iw=w20], group(grp)" 1e-20

* -- tobit and cnreg with a regressor of mean 40 and spread 7, at unit scale:
* -- each fit reaches the exact maximum, found by Newton iteration at 40
* -- digits in Python (mpmath), on the same data:
* import math; from mpmath import mp, mpf, ncdf, npdf, log
* mp.dps = 40; X, Y = [], []
* for n in range(1, 401):
*     x1 = round((40 + 10*math.sin(1.7*n))*64)/64; x2 = round(math.cos(0.9*n)*64)/64
*     y = round((3 + 0.5*x1 + 2*x2 + 1 + (7*n) % 4 + 4*math.sin(0.37*n*n))*64)/64
*     X.append((mpf(x1), mpf(x2), mpf(1))); Y.append(mpf(max(0.0, y - 26)))
* def ll(b, s):   # b = (x1, x2, _cons), s = sigma
*     t = 0
*     for x, y in zip(X, Y):
*         xb = sum(bi*xi for bi, xi in zip(b, x))
*         t += log(ncdf(-xb/s)) if y == 0 else log(npdf((y - xb)/s)) - log(s)
*     return t
* then Newton steps on (b, s) with central-difference derivatives (h 1e-12)
* from (.52, 1.9, -21, 3.1), six of them; V = -H^-1 there:
* ll -552.660282203242, b (.52311144927162, 1.9495080949585, -21.409470100904),
* sigma 3.1086020153964, se (.034051695705, .285942212199, 1.51842718814,
* .170849698839), test x1: F = b1^2/V11 = 235.9994351.
drop _all
set obs 400
gen int n = _n
gen double x1 = round((40 + 10*sin(1.7*n))*64, 1)/64
gen double x2 = round(cos(0.9*n)*64, 1)/64
gen double y = round((3 + 0.5*x1 + 2*x2 + 1 + mod(7*n, 4) + 4*sin(0.37*n*n))*64, 1)/64
gen double yc = max(0, y - 26)
gen double cv = -(yc == 0)
matrix Bx = (.52311144927162, 1.9495080949585, -21.409470100904, 3.1086020153964)
matrix Sx = (.034051695705, .285942212199, 1.51842718814, .170849698839)
program define exactrow
    quietly `0'
    * The log likelihood to 1e-11 of its size: near's 1e-6 would pass a
    * fit stopped well short of the maximum.
    check abs(e(ll) - (-552.660282203242)) < 1e-11 * 552.66
    matrix U_b = e(b)
    matrix U_V = e(V)
    local i 1
    while `i' <= 4 {
        near el(U_b,1,`i') el(Bx,1,`i') el(Sx,1,`i') "`0': b[`i']"
        near sqrt(el(U_V,`i',`i')) el(Sx,1,`i') el(Sx,1,`i') "`0': se[`i']"
        local i = `i' + 1
    }
    quietly test x1
    near r(F) 235.9994351 235.9994351 "`0': F of x1"
end
exactrow tobit yc x1 x2, ll(0)
exactrow cnreg yc x1 x2, censored(cv)
