* _huber after a regression that kept a column 4e-6 (of its length) from
* the span of another at a shift of 1e10: the bread's pivot of that column
* is what the decision kept, and the sandwich gives every kept coefficient
* a positive variance (the plain sweep dropped it and posted 0 with code 0).
* R 4.2 with sandwich:
*   i <- 1:40; u <- ((i*7) %% 11)/4 - 1.2; v <- ((i*3) %% 7)/7 - .4
*   x1 <- 1e10 + u; a <- x1 - 1e10; x2 <- u + 1e-5*v; y <- ((i*5) %% 13)/6 + .5*u
*   diag(vcovHC(lm(y ~ a + x2), type = "HC0")): 1075492761, 1075516796
* The residuals are taken from the same fit on a = x1 - 1e10 (exact), so
* that they are R's: the posted intercept of the fit on x1 carries the
* shift and its residuals only a few digits. _huber forms its sandwich
* from the posted variance as a plain product, which keeps about four
* digits with a column this near the span: the test holds it to 1e-3.
set obs 40
gen double u = mod(_n*7, 11)/4 - 1.2
gen double v = mod(_n*3, 7)/7 - .4
gen double x1 = 1e10 + u
gen double x2 = u + 1e-5*v
gen double y = mod(_n*5, 13)/6 + .5*u
gen double a = x1 - 1e10
quietly regress y a x2
_predict double e, resid
quietly regress y x1 x2
gen byte one = 1
quietly _huber e one
matrix V = e(V)
assert el(V,1,1) > 0 & el(V,2,2) > 0 & el(V,3,3) > 0 & el(V,3,3) < .
assert abs(el(V,1,1) - 1075492761) <= 1e-3 * 1075492761
assert abs(el(V,2,2) - 1075516796) <= 1e-3 * 1075516796
