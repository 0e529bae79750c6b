* The linear prediction and its standard error after probit, logit and tobit
* do not depend on a regressor's location: with x1 = 1e10 + u (u exact at
* that size) and dummies spanning the constant, or a constant, xb and stdp
* agree with those of the fit on u itself to 1e-9 of their size.
set obs 300
set seed 11
gen double u = int(invnorm(uniform())*4096)/4096
gen byte g = 1 + mod(_n, 4)
gen byte d1 = g == 1
gen byte d2 = g == 2
gen byte d3 = g == 3
gen byte d4 = g == 4
gen double x1 = 1e10 + u
gen double z = invnorm(uniform())
gen double ys = 0.5*u + 0.3*g + z + invnorm(uniform())
gen byte yb = ys > 1
gen double yc = max(0, ys - 0.5)

* same "fit on x1" "fit on u" tol: xb and stdp agree within tol (xb relative
* to its size or 1, whichever is larger).
program define same
    args fit1 fit2 tol
    quietly `fit1'
    quietly _predict double a_xb, xb
    quietly _predict double a_se, stdp
    quietly `fit2'
    quietly _predict double b_xb, xb
    quietly _predict double b_se, stdp
    gen double r1 = abs(a_xb - b_xb)/max(abs(b_xb), 1)
    gen double r2 = abs(a_se - b_se)/b_se
    quietly summarize r1
    scalar m1 = r(max)
    quietly summarize r2
    if !(m1 <= `tol' & r(max) <= `tol' & r(N) == _N) {
        display "`fit1': xb off " m1 ", stdp off " r(max)
        exit 9
    }
    drop a_xb a_se b_xb b_se r1 r2
end
same "probit yb x1 z d1-d4, noconstant" "probit yb u z d1-d4, noconstant" 1e-9
same "tobit yc x1 z d1-d4, ll(0) noconstant" "tobit yc u z d1-d4, ll(0) noconstant" 1e-9
same "probit yb x1 z d2-d4" "probit yb u z d2-d4" 1e-9
same "logit yb x1 z d2-d4" "logit yb u z d2-d4" 1e-9
same "tobit yc x1 z d2-d4, ll(0)" "tobit yc u z d2-d4, ll(0)" 1e-9
* The two logit fits without a constant stop at iterations a few 1e-9 apart.
same "logit yb x1 z d1-d4, noconstant" "logit yb u z d1-d4, noconstant" 1e-8
