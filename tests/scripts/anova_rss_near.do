* anova's residual sum of squares is the least-squares minimum where a
* covariate lies 1e-6 from the span of another near 1e8 and the constant
* (anova_rss_near.files: make_near.R writes near.csv, exact_near.py takes
* the minima at 60 digits): with and without a constant (the factor's cells
* then make it up), frequency and analytic weights, and a factor by
* covariate term.

* rssnear got want what: got is want to 1e-9 of want.
program define rssnear
    args got want what
    if !(abs(`got' - `want') <= 1e-9 * `want') {
        display "`what': rss " %20.0g `got' " where " %20.0g `want' " is expected"
        exit 9
    }
end

insheet using near.csv, comma double clear

* exact_near.py: g x1 x2 x3: 42.243515131729523
quietly anova y g x1 x2 x3, continuous(x1 x2 x3)
rssnear e(rss) 42.243515131729523 "anova"
quietly anova y g x1 x2 x3, continuous(x1 x2 x3) noconstant
rssnear e(rss) 42.243515131729523 "anova, noconstant"

* exact_near.py: g x1 x2 x3 [fw=w]: 86.145106480066079
quietly anova y g x1 x2 x3 [fw=w], continuous(x1 x2 x3)
rssnear e(rss) 86.145106480066079 "anova [fw]"

* exact_near.py: g x1 x2 x3 [aw=w]: 43.072553240033039
quietly anova y g x1 x2 x3 [aw=w], continuous(x1 x2 x3) noconstant
rssnear e(rss) 43.072553240033039 "anova [aw], noconstant"

* exact_near.py: g x1 x2 g*x3: 42.182896991641052
quietly anova y g x1 x2 g*x3, continuous(x1 x2 x3)
rssnear e(rss) 42.182896991641052 "anova with g*x3"
