* Leverages and Cook's distance after anova without a constant, with a
* factor that holds the constant and the product of two covariates: a
* covariate far from zero gives those of the same covariate near zero.
* The unshifted values are checked against R:
*   i <- 1:40; g <- 1 + i %% 3; x1 <- sin(i*1.3)*2 + i %% 4
*   x2 <- cos(i*0.9) + ((i*5) %% 7)/3
*   y <- g + x1 - .5*x2 + .3*x1*x2 + sin(i*2.1)
*   f <- lm(y ~ 0 + factor(g) + x1 + x2 + x1:x2)
*   h <- hatvalues(f); c <- cooks.distance(f)
program define near
    args got want tol
    assert abs(`got' - (`want')) <= `tol' * max(1, abs(`want'))
end

quietly set obs 40
gen double i = _n
gen int g = 1 + mod(i, 3)
gen double x1 = sin(i*1.3)*2 + mod(i, 4)
gen double x2 = cos(i*0.9) + mod(i*5, 7)/3
gen double y = g + x1 - .5*x2 + .3*x1*x2 + sin(i*2.1)
quietly anova y g x1 x2 x1*x2, continuous(x1 x2) noconstant
quietly _predict double h, hat
quietly _predict double c, cooksd
* h[c(1,7,23,40)]; c[c(1,7,23,40)]
near h[1] .2135286149335408 1e-10
near h[7] .1037642892749011 1e-10
near h[23] .0830648462539346 1e-10
near h[40] .0767722772152383 1e-10
near c[1] .078165113456759652 1e-9
near c[7] .018750494974018133 1e-9
near c[23] .000085695423127444 1e-9
near c[40] .031906481616099526 1e-9
drop h c

* At each shift s the covariate is x0 + s, x0 = xs - s exact: the same
* model. The design row of the product holds xs*x2, rounded at s times its
* last place, and the residuals come from the posted coefficients, so the
* leverages agree to 1e-16 s and Cook's distances to 1e-12 s relative.
program define atshift
    args s
    gen double xs = x1 + `s'
    gen double x0 = xs - `s'
    quietly anova y g x0 x2 x0*x2, continuous(x0 x2) noconstant
    quietly _predict double h0, hat
    quietly _predict double c0, cooksd
    quietly anova y g xs x2 xs*x2, continuous(xs x2) noconstant
    assert e(df_m) == 6
    quietly _predict double h1, hat
    quietly _predict double c1, cooksd
    assert abs(h1 - h0) <= 1e-16*`s'
    assert abs(c1 - c0) <= 1e-12*`s'*c0
    assert h1 >= 0 & h1 <= 1
    quietly summarize h1
    assert abs(r(sum) - 6) < 1e-6
    drop xs x0 h0 c0 h1 c1
end
atshift 1e6
atshift 1e7
atshift 1e8
atshift 1e9
atshift 1e10
