* regress with a constant sets aside an exact combination whose sums round
* near the tolerance: x2 = x1 + 1e10 exactly (1,000 observations), and four
* dummies beside the constant under analytic weights (5,000). R on the same
* files (read.csv):
*   sum(resid(lm(y ~ x1 + x2, d))^2)                        1042.3637873825869, x2 NA
*   f <- lm(y ~ d1 + d2 + d3 + d4, d, weights = w)
*   sum(d$w * resid(f)^2) * nrow(d) / sum(d$w)              15347.895200204503, d4 NA

program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %20.0g `a' " where " %20.0g `b' " is expected"
        exit 9
    }
end

set memory 100m
insheet using dup_shift1000.csv, comma double clear
quietly regress y x1 x2
assert e(df_m) == 1 & _se[x2] == 0
relnear e(rss) 1042.3637873825869 1e-9 "x2 = x1 + 1e10"
quietly _rmcoll x1 x2
assert "`r(varlist)'" == "x1"

insheet using aw_span.csv, comma double clear
quietly regress y d1 d2 d3 d4 [aw=w]
assert e(df_m) == 3 & _se[d4] == 0 & _se[d1] > 0 & _se[d1] < 1
relnear e(rss) 15347.895200204503 1e-9 "dummies beside the constant, aw"
quietly regress y d1 d2 d3 d4 [pw=w]
assert e(df_m) == 3 & _se[d4] == 0 & _se[d1] < 1
