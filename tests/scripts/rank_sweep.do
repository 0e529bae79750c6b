* A seeded sweep of random designs (rank_sweep.files/make_sweep.R): exact,
* proportional and near-span columns, columns of one value, dummies, shifts
* and scales, with and without a constant. _rmcoll and regress keep R's
* columns (k1-k6, lm's non-NA coefficients on the columns about their means
* with a constant, as they stand without one), and regress's rss is the
* least-squares minimum on them (rss, taken at 60 digits by exact_rss.py)
* to 1e-9: with a constant, also where a column is 1e-5 or 1e-6 from the
* span of columns near 1e6 or 1e8; without one, also where the columns
* make up the constant (a column of one value, dummies) beside a column
* 1e-6 from the others' span. The same holds with frequency weights
* w = 1 + mod(_n, 3) (rssw, the weighted minimum) and analytic ones (rssw
* times 40 over the sum of the weights), and for anova on the same columns
* as covariates. With hascons, where the design has a constant, the fit
* is the one with a constant (where the columns make it up, shifted to
* 1e8 or not, the constant is dropped and the same space is fitted) when
* it keeps as many columns as R.
* rssnear d what got want: got is want to 1e-9 of want.
program define rssnear
    args d what got want
    if !(abs(`got' - `want') <= 1e-9 * `want') {
        display "design `d' `what': rss " %20.0g `got' " where " %20.0g `want' " is expected"
        exit 9
    }
end

insheet using sweep.csv, comma double clear
quietly summarize design
local nd = r(max)
local d = 0
while `d' < `nd' {
    local d = `d' + 1
    preserve
    quietly keep if design == `d'
    local want ""
    local j = 0
    while `j' < 6 {
        local j = `j' + 1
        if k`j'[1] {
            local want "`want' x`j'"
        }
    }
    local want = trim("`want'")
    local opt = cond(cons[1], "", "noconstant")
    quietly _rmcoll x1 x2 x3 x4 x5 x6, `opt'
    if "`r(varlist)'" != "`want'" {
        display "design `d' `opt': _rmcoll kept `r(varlist)' where `want' is expected"
        exit 9
    }
    if "`want'" != "" {
        quietly regress y x1 x2 x3 x4 x5 x6, `opt'
        rssnear `d' "regress `opt'" e(rss) rss[1]
        quietly anova y x1 x2 x3 x4 x5 x6, continuous(x1 x2 x3 x4 x5 x6) `opt'
        rssnear `d' "anova `opt'" e(rss) rss[1]
        gen w = 1 + mod(_n, 3)
        quietly summarize w
        local aw = rssw[1] * _N / r(sum)
        if cons[1] {
            local nk = k1[1] + k2[1] + k3[1] + k4[1] + k5[1] + k6[1]
            quietly regress y x1 x2 x3 x4 x5 x6, hascons
            if e(df_m) == `nk' {
                rssnear `d' "regress hascons" e(rss) rss[1]
            }
            quietly regress y x1 x2 x3 x4 x5 x6 [fw=w], hascons
            if e(df_m) == `nk' {
                rssnear `d' "regress [fw] hascons" e(rss) rssw[1]
            }
            quietly regress y x1 x2 x3 x4 x5 x6 [aw=w], hascons
            if e(df_m) == `nk' {
                rssnear `d' "regress [aw] hascons" e(rss) `aw'
            }
        }
        quietly regress y x1 x2 x3 x4 x5 x6 [fw=w], `opt'
        rssnear `d' "regress [fw] `opt'" e(rss) rssw[1]
        quietly regress y x1 x2 x3 x4 x5 x6 [aw=w], `opt'
        rssnear `d' "regress [aw] `opt'" e(rss) `aw'
        quietly anova y x1 x2 x3 x4 x5 x6 [fw=w], continuous(x1 x2 x3 x4 x5 x6) `opt'
        rssnear `d' "anova [fw] `opt'" e(rss) rssw[1]
        quietly anova y x1 x2 x3 x4 x5 x6 [aw=w], continuous(x1 x2 x3 x4 x5 x6) `opt'
        rssnear `d' "anova [aw] `opt'" e(rss) `aw'
    }
    restore
}
