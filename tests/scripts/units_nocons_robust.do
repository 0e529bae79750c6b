* _robust on posted results of a fit without a constant whose dummies make
* up the constant: the meat is read about shifts that combination takes
* up, so a regressor far from zero gives the variance of the same regressor
* near zero, and never a negative one. With V = s2 (X'X)^-1 posted and the
* residuals as scores, the result is s2^2 times the sandwich with the
* factor n/(n - 1); the unshifted one against R:
*   i <- 1:50; g <- 1 + i %% 4; x1 <- sin(i*1.7)*3 + (i %% 5)
*   x2 <- cos(i*0.7) + ((i*3) %% 7)/4
*   y <- 1.5*x1 - x2 + g + sin(i*2.3)*(1 + x1^2/10); qj <- as.numeric(g == j)
*   f <- lm(y ~ 0 + x1 + x2 + q1 + q2 + q3 + q4)
*   sqrt(50/49) * summary(f)$sigma^2 * sqrt(diag(sandwich::vcovHC(f, type = "HC0")))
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

* postfit "varlist": the posted coefficients and variance of the fit.
program define postfit
    quietly regress y `0', noconstant
    quietly _predict double e, residuals
    matrix b = e(b)
    matrix V = e(V)
    estimates post b V
end

postfit x1 x2 q1-q4
quietly _robust e
near _se[x1] .224721891979874 1e-9
near _se[x2] .607452976684321 1e-9
near _se[q1] 1.179912455908043 1e-9
drop e

* At each shift s the regressor is x0 + s, x0 = xs - s exact: the same
* model. The residuals come from the posted coefficients, rounded at s
* times the slope's last place (1e-7 of their size at 1e10): the standard
* errors agree to 1e-6.
program define atshift
    args s
    gen double xs = x1 + `s'
    gen double x0 = xs - `s'
    postfit x0 x2 q1-q4
    quietly _robust e
    local se0 = _se[x0]
    local se2 = _se[x2]
    drop e
    postfit xs x2 q1-q4
    quietly _robust e
    near _se[xs] `se0' 1e-6
    near _se[x2] `se2' 1e-6
    matrix V = e(V)
    local j = 1
    while `j' <= 6 {
        assert V[`j', `j'] > 0 & V[`j', `j'] < .
        local j = `j' + 1
    }
    drop e xs x0
end
atshift 1e6
atshift 1e7
atshift 1e8
atshift 1e9
atshift 1e10
