* anova takes its sums as regress does when the first observation lies far
* out: a factor g of 4 levels, analytic weights, x1 near 1e10 whose first
* observation lies 6 or 8 standard deviations out, and x2 near 5e9 whose
* remainder after the others is 6e-7 to 9e-7 of its length. R's lm on the
* centred columns (anova_far_first.files/ref.R, on the same data) keeps
* every column; anova keeps them too, with R's residual sum of squares and
* regress's on the dummies. Sorted by u, the first block of observations
* lies far from the rest, and the sums are taken again about the means.
set memory 100m

* farfit n dd rr sorted rss: n observations, the first u at dd, x2's part
* rr off the span, sorted by u (descending) or not; R's residual sum of
* squares rss with all six columns kept (weights scaled to the count).
program define farfit
    args n dd rr sorted rss
    quietly {
        drop _all
        set obs `n'
        gen double t = _n
        gen double u = (mod(t * 7919, 40009) - 20004) / 11550
        replace u = `dd' in 1
        gen double v = (mod(t * 6007, 39989) - 19994) / 11544
        gen double z = (mod(t * 5003, 39971) - 19985) / 11539
        gen double e = (mod(t * 4049, 39953) - 19976) / 11533
        gen g = 1 + mod(t, 4)
        gen w = 1 + mod(t, 3)
        gen double x1 = 1e10 + u
        gen double x2 = 5e9 + 2 * u + 0.3 * z + `rr' * v
        gen double y = u + g + z + v + e
        gen gd2 = g == 2
        gen gd3 = g == 3
        gen gd4 = g == 4
        if `sorted' {
            gen double nu = -u
            sort nu
        }
        anova y g x1 z x2 [aw=w], continuous(x1 z x2)
    }
    local arss = e(rss)
    if e(df_m) != 6 | !(abs(e(rss) - `rss') <= 1e-9 * `rss') {
        display "anova `n' `dd' `rr' `sorted': df_m " e(df_m) ", rss " %20.0g e(rss) " where 6 and `rss' are expected"
        exit 9
    }
    quietly regress y gd2 gd3 gd4 x1 z x2 [aw=w]
    if e(df_m) != 6 | !(abs(e(rss) - `arss') <= 1e-9 * `arss') {
        display "regress `n' `dd' `rr' `sorted': df_m " e(df_m) ", rss " %20.0g e(rss) " where anova has " %20.0g `arss'
        exit 9
    }
end

* ref.R: one(4000, 6, 1e-7), x2's remainder 8.241e-07
farfit 4000 6 0.0000001 0 7983.6908036463219
* one(4000, 6, 4e-7), 8.661e-07
farfit 4000 6 0.0000004 0 7493.9054499678623
* one(12000, 6, 4e-7), 6.475e-07
farfit 12000 6 0.0000004 1 22632.201801538347
* one(40000, 8, 4e-7), 6.488e-07, in the order made and sorted
farfit 40000 8 0.0000004 0 75595.657372025918
farfit 40000 8 0.0000004 1 75595.657372025918
