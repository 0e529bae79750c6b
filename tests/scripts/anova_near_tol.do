* anova decides a covariate whose remainder from the span lies within the
* sums' rounding of the tolerance from the data, as regress does: 4000
* observations, a factor g of 4 levels, analytic weights, x1 near 1e8 whose
* first observation (the value the sums are taken about) lies 4 or 8 from
* the others (spread about .7), and x2 near 5e7 whose remainder after the
* others is 2e-8 to 6e-8 of its length. R's lm on the centred columns
* (anova_near_tol.files/ref.R, on the same data written with 17 digits)
* drops x2, and regress on the dummies does too. Where x2 lies 2.9e-6 from
* the span, both keep it, and the residual sum of squares is the least-
* squares minimum on the kept columns, never below it.
set memory 100m

* nearfit dd rr ss df rss: the design with outlier dd, x2's part rr off the
* span and u = sin(ss _n); R's model df (5 with x2 dropped, 6 with it
* kept) and residual sum of squares rss (weights scaled to sum to the
* count).
program define nearfit
    args dd rr ss df rss
    quietly {
        drop _all
        set obs 4000
        gen g = 1 + mod(_n, 4)
        gen double w = 1 + mod(_n, 3)
        gen double u = sin(_n * `ss')
        replace u = `dd' in 1
        gen double z = cos(1.7 * _n)
        gen double v = sin(2.3 * _n + 0.5)
        gen double x1 = 1e8 + u
        gen double x2 = 5e7 + 2 * u + 0.3 * z + `rr' * v
        gen double y = u + g + z + v + sin(5.1 * _n)
        gen gd2 = g == 2
        gen gd3 = g == 3
        gen gd4 = g == 4
        anova y g x1 z x2 [aw=w], continuous(x1 z x2)
    }
    if e(df_m) != `df' | !(abs(e(rss) - `rss') <= 1e-9 * `rss') {
        display "anova `dd' `rr' `ss': df_m " e(df_m) ", rss " %20.0g e(rss) " where `df' and `rss' are expected"
        exit 9
    }
    quietly regress y gd2 gd3 gd4 x1 z x2 [aw=w]
    if e(df_m) != `df' | !(abs(e(rss) - `rss') <= 1e-9 * `rss') {
        display "regress `dd' `rr' `ss': df_m " e(df_m) ", rss " %20.0g e(rss) " where `df' and `rss' are expected"
        exit 9
    }
end

* ref.R: c1, x2's remainder 2.12e-08
nearfit 8 0.00000004 1 5 3999.4140249663906
* c2, 6.03e-08
nearfit 8 0.00000012 0.37 5 3999.3990806544111
* c3, 5.93e-08
nearfit 4 0.00000012 0.37 5 3999.4094038225271
* c4, 2.92e-06
nearfit 8 0.000006 1 6 2000.3223707453039
