* _huber after a fit without a constant whose dummies make up the constant:
* a regressor far from zero gives the sandwich of the same regressor near
* zero. The unshifted variance is checked against R:
*   i <- 1:50; g <- 1 + i %% 4; x1 <- sin(i*1.7)*3 + (i %% 5)
*   x2 <- cos(i*0.7) + ((i*3) %% 7)/4
*   y <- 1.5*x1 - x2 + g + sin(i*2.3)*(1 + x1^2/10); qj <- as.numeric(g == j)
*   f <- lm(y ~ 0 + x1 + x2 + q1 + q2 + q3 + q4)
*   V <- sandwich::vcovHC(f, type = "HC0")
program define near
    args got want tol
    assert abs(`got' - (`want')) <= `tol' * max(1, abs(`want'))
end

quietly set obs 50
gen double i = _n
gen int g = 1 + mod(i, 4)
gen double x1 = sin(i*1.7)*3 + mod(i, 5)
gen double x2 = cos(i*0.7) + mod(i*3, 7)/4
gen double y = 1.5*x1 - x2 + g + sin(i*2.3)*(1 + x1^2/10)
gen byte q1 = g == 1
gen byte q2 = g == 2
gen byte q3 = g == 3
gen byte q4 = g == 4
gen byte one = 1

quietly regress y x1 x2 q1-q4, noconstant
quietly _predict double e, residuals
quietly _huber e one
* sqrt(diag(V)); coef(f)["x1"]^2 / V["x1","x1"]
near _se[x1] .0957100959583981 1e-9
near _se[x2] .2587170398773513 1e-9
near _se[q1] .5025301869013361 1e-9
near _se[q4] .4050821273513601 1e-9
quietly test x1
near r(F) 245.204332861922 1e-9
drop e

* At each shift the regressor is x0 + s; x0 = xs - s is exact, so the fit
* on x0 is the same model. The residuals _huber reads come from the posted
* coefficients, whose products with a regressor near s round at s times
* the slope's last place (1e-7 of the residuals' size at 1e10): the
* variances agree to 1e-6.
program define atshift
    args s
    gen double xs = x1 + `s'
    gen double x0 = xs - `s'
    quietly regress y x0 x2 q1-q4, noconstant
    quietly _predict double e, residuals
    quietly _huber e one
    local se0 = _se[x0]
    local se2 = _se[x2]
    quietly test x0
    local F = r(F)
    quietly _predict double p, stdp
    local sp = p[9]
    drop e p
    quietly regress y xs x2 q1-q4, noconstant
    quietly _predict double e, residuals
    quietly _huber e one
    near _se[xs] `se0' 1e-6
    near _se[x2] `se2' 1e-6
    assert _se[q1] > 0 & _se[q1] < .
    quietly test xs
    near r(F) `F' 1e-6
    quietly _predict double p, stdp
    near p[9] `sp' 1e-6
    drop xs x0 e p
end
atshift 1e6
atshift 1e7
atshift 1e8
atshift 1e9
atshift 1e10
