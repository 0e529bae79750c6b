* _huber after a regression that kept a column 4e-6 (of its length) from
* the span of another: the bread's pivot of that column is what the
* decision kept, every kept coefficient has a positive variance, and the
* sandwich keeps its digits. The bread's inverse loses cond(B) (5e11 here)
* times the unit roundoff and the product B^-1 M B^-1 as much again where
* M's terms cancel along the near-dependent direction; both are taken from
* sums held to twice a double's precision.
* Expected values: the exact HC0 sandwich of the OLS fit on the data as
* stored (mpmath, 60 digits):
*   rows: a = ((i*7)%11)/4-1.2 (i = 1..40), x2 = a + 1e-5*(((i*3)%7)/7-.4),
*   y = ((i*5)%13)/6+.5*a, as doubles; B = (X'X)^-1, e = y - X B X'y,
*   V = B (sum e^2 x x') B
* R 4.2's sandwich, diag(vcovHC(lm(y ~ a + x2), type = "HC0")), forms the
* plain product in doubles and gives 1075492761.17500 and 1075516796.23750
* for the slopes, 6e-6 and 1.6e-5 from these.
program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %21.0g `a' " where " %21.0g `b' " is expected"
        exit 9
    }
end

set obs 40
gen double u = mod(_n*7, 11)/4 - 1.2
gen double v = mod(_n*3, 7)/7 - .4
gen double x1 = 1e10 + u
gen double x2 = u + 1e-5*v
gen double y = mod(_n*5, 13)/6 + .5*u
gen double a = x1 - 1e10
quietly regress y a x2
_predict double e, resid
gen byte one = 1

* The fit on x1 = 1e10 + a: the slopes' variances are those on a, the
* constant's 1e20 times the first slope's and more.
quietly regress y x1 x2
quietly _huber e one
matrix V = e(V)
relnear el(V,1,1) 1075499192.9006723 1e-8 "x1: V[1,1]"
relnear el(V,2,2) 1075500067.8077859 1e-8 "x1: V[2,2]"
relnear el(V,3,3) 1.0754991929006721e+29 1e-8 "x1: V[3,3]"

* The fit on a itself (no shift): the same slopes. The constant's variance
* is what the shifts' map leaves of terms 3e10 times its size, from an
* inverse held in doubles: 1e-4.
quietly regress y a x2
quietly _huber e one
matrix V = e(V)
relnear el(V,1,1) 1075499192.9006723 1e-8 "a: V[1,1]"
relnear el(V,2,2) 1075500067.8077859 1e-8 "a: V[2,2]"
relnear el(V,3,3) .010701431768547401 1e-4 "a: V[3,3]"
