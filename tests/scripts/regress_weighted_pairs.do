* Without a constant, exact combinations (an exact pair, 1000 times a
* column, dummies that make up a column of their own) beside dummies that
* make up the constant are set aside under analytic and probability
* weights too, whose rescaling makes every product of the sums inexact.
* R's lm on the same formulas with the weights scaled to sum to the count
* (regress_weighted_pairs.files/ref.R):
*   y ~ 0 + d1 + d2 + d3 + d4 + x3 + x4  NA: x4  rss 17775.838777244968
*   y ~ 0 + d1 + d2 + d3 + d4 + x1 + x2  NA: x2  rss 21114.312543415861
*   y ~ 0 + d1 + d2 + d3 + d4 + v + x3   NA: v   rss 17775.838777244968

program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %20.0g `a' " where " %20.0g `b' " is expected"
        exit 9
    }
end

set memory 100m
set obs 20000
gen double u = sin(_n) + cos(3 * _n) / 3
gen double x1 = mod(_n * 7919, 1000) / 8
gen double x2 = x1 + 1e10
gen double x3 = sin(2.5 * _n)
gen double x4 = 1000 * x3
gen double y = 2 * x1 / 125 - x3 + u
gen byte g = mod(_n * 13, 4)
gen byte d1 = g == 0
gen byte d2 = g == 1
gen byte d3 = g == 2
gen byte d4 = g == 3
gen byte v = d1 + d2
gen w = 1 + mod(_n, 3)

quietly regress y d1 d2 d3 d4 x3 x4 [aw=w], noconstant
assert e(df_m) == 5 & _se[x4] == 0 & _se[x3] > 0
relnear e(rss) 17775.838777244968 1e-9 "aw, x4 = 1000 x3"
quietly regress y d1 d2 d3 d4 x1 x2 [aw=w], noconstant
assert e(df_m) == 5 & _se[x2] == 0 & _se[x1] > 0
relnear e(rss) 21114.312543415861 1e-9 "aw, x2 = x1 + 1e10"
quietly regress y d1 d2 d3 d4 v x3 [aw=w], noconstant
assert e(df_m) == 5 & _se[v] == 0 & _se[d1] > 0
relnear e(rss) 17775.838777244968 1e-9 "aw, v = d1 + d2"
* Probability weights: the same columns and coefficients.
quietly regress y d1 d2 d3 d4 v x3 [pw=w], noconstant
assert e(df_m) == 5 & _se[v] == 0 & _se[d1] > 0 & _se[d1] < 1
quietly regress y d1 d2 d3 d4 x3 x4 [pw=w], noconstant
assert e(df_m) == 5 & _se[x4] == 0 & _se[x3] < 1
* With a constant, the dummies' fourth goes too.
quietly regress y d1 d2 d3 d4 x3 x4 [aw=w]
assert e(df_m) == 4 & _se[d4] == 0 & _se[x4] == 0 & _se[x3] > 0
relnear e(rss) 17775.838777244968 1e-9 "aw with a constant, x4 = 1000 x3"
quietly regress y d1 d2 d3 d4 v x3 [aw=w]
assert e(df_m) == 4 & _se[d4] == 0 & _se[v] == 0
relnear e(rss) 17775.838777244968 1e-9 "aw with a constant, v = d1 + d2"
