* A dummy and its copy at a shift of 1e10 (x1 = 1e10 + d, exact in doubles)
* beside a constant are an exact pair: logit, probit, _rmcoll and regress
* drop the second and reach R's fit on the first, with a finite positive
* variance for every kept coefficient. The mean of x1 is not a double, so sums taken about the
* rounded mean alone leave the pair a remainder of 2e-6 and keep both (the
* fit then ends with code 0 and standard errors of 1e13). The design comes
* from the random sweep in ml_copy_shift.files (gen.R, sweep.do, check.R).
* R 4.2, the same data:
*   i <- 1:60; d <- as.numeric(i %% 5 == 0 | i <= 2); x2 <- ((i*7) %% 13)/8 - 0.7
*   yb <- as.numeric(((i*11) %% 17)/17 + 0.3*d - 0.2*x2 > 0.55)
*   glm(yb ~ x2 + d, family = binomial(l), control = list(epsilon = 1e-15))
set obs 60
gen double d = mod(_n, 5) == 0 | _n <= 2
gen double x2 = mod(_n*7, 13)/8 - .7
gen byte yb = mod(_n*11, 17)/17 + .3*d - .2*x2 > .55
gen double x1 = 1e10 + d

* fit name ll bx2 bd: the fit keeps x1 x2 _cons, with R's ll, b[x2] and
* b[x1] (R's coefficient of d), every variance positive and finite.
program define copyfit
    args fit ll bx2 bd
    quietly `fit' yb x1 x2 d
    matrix C_b = e(b)
    local got : colnames C_b
    if "`got'" != "x1 x2 _cons" {
        display "`fit': kept `got' where x1 x2 _cons is expected"
        exit 9
    }
    if !(abs(e(ll) - `ll') <= 1e-10 * abs(`ll')) {
        display "`fit': ll " %20.0g e(ll) " where `ll' is expected"
        exit 9
    }
    if !(abs(_b[x2] - `bx2') <= 1e-7 * abs(`bx2') & abs(_b[x1] - `bd') <= 1e-7 * abs(`bd')) {
        display "`fit': b[x2] " %20.0g _b[x2] ", b[x1] " %20.0g _b[x1]
        exit 9
    }
    matrix C_V = e(V)
    local i = 1
    while `i' <= rowsof(C_V) {
        if !(el(C_V,`i',`i') > 0 & el(C_V,`i',`i') < .) {
            display "`fit': V[`i',`i'] = " el(C_V,`i',`i')
            exit 9
        }
        local i = `i' + 1
    }
end

* logLik -38.369087803642, coef x2 -1.135461247, d 1.100280907
copyfit logit -38.369087803642 -1.135461247 1.100280907
* logLik -38.364180690984, coef x2 -0.7020359041, d 0.6742096761
copyfit probit -38.364180690984 -.7020359041 .6742096761

* The same decision for _rmcoll and regress; lm(yb ~ x2 + d): rss
* sum(resid(f)^2) 13.465563725490.
quietly _rmcoll x1 x2 d
assert "`r(varlist)'" == "x1 x2"
quietly regress yb x1 x2 d
matrix C_b = e(b)
assert el(C_b,1,3) == 0
assert abs(e(rss) - 13.465563725490) <= 1e-10 * 13.465563725490
