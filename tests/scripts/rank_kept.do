* Which columns a fit keeps, and the tests that read them: each column in the
* order given is kept unless what is left of it, after the kept columns
* before it, is within 1e-7 of its own length (about the means where the
* model's space holds the constant). Expected values are R's on the same
* files (rank_kept.files/make_rank.R writes them); the R line is beside each.

* relnear a b r what: a equals b within r of b's size.
program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %20.0g `a' " where " %20.0g `b' " is expected"
        exit 9
    }
end

* kept "fit" names: the fit keeps exactly these coefficients.
program define kept
    args fit names
    quietly `fit'
    matrix K_b = e(b)
    local got : colnames K_b
    if "`got'" != "`names'" {
        display "`fit': kept `got' where `names' is expected"
        exit 9
    }
end

* -- An exact pair (x3 = 2 x2) and a proportional one (x7 = 1000 x6) without a
* constant, x4 near 1e8 making up the constant.
insheet using pair40.csv, comma double clear
* lm(y ~ 0 + x1 + x2 + x7 + x3 + x4 + x8 + x5 + x6): x3 and x6 NA, rss
* 43.89442146517375
quietly regress y x1 x2 x7 x3 x4 x8 x5 x6, noconstant
relnear e(rss) 43.89442146517375 1e-9 "regress, noconstant: rss"
assert _b[x3] == 0 & _b[x6] == 0 & e(df_m) == 6
_rmcoll x1 x2 x7 x3 x4 x8 x5 x6, noconstant
assert "`r(varlist)'" == "x1 x2 x7 x4 x8 x5"
* glm(yb ~ 0 + x1 + x2 + x7 + x4 + x8 + x5, binomial): logLik -19.229804986188931
kept "logit yb x1 x2 x7 x3 x4 x8 x5 x6, noconstant" "x1 x2 x7 x4 x8 x5"
relnear e(ll) -19.229804986188931 1e-8 "logit, noconstant: ll"
* With a constant the same columns and the same rss: x4's spread is its own.
quietly regress y x1 x2 x7 x3 x4 x8 x5 x6
assert _b[x3] == 0 & _b[x6] == 0 & e(df_m) == 6

* -- A column of one value (3e-7) beside the constant goes.
insheet using c5000.csv, comma double clear
gen double c = 3e-7
* glm(yb ~ x1, binomial): logLik -2944.0473418678343; probit -2943.62081343213
kept "logit yb x1 c" "x1 _cons"
relnear e(ll) -2944.0473418678343 1e-10 "logit x1 c: ll"
kept "probit yb x1 c" "x1 _cons"
relnear e(ll) -2943.62081343213 1e-10 "probit x1 c: ll"
_rmcoll x1 c
assert "`r(varlist)'" == "x1"
quietly regress yb x1 c
assert _b[c] == 0 & e(df_m) == 1

* -- t35, 3e-5 from the span of x1 and x2, is kept, and test reads it.
insheet using near200.csv, comma double clear
* lm(y ~ x1 + x2 + t35): rss 183.13241978760735; Wald F of the three
* slopes t(b) %*% solve(V, b) / 3 = 434.00820523376268
quietly regress y x1 x2 t35
relnear e(rss) 183.13241978760735 1e-9 "regress x1 x2 t35: rss"
assert e(df_m) == 3
quietly test x1 x2 t35
assert r(df) == 3
relnear r(F) 434.00820523376268 1e-6 "test x1 x2 t35"
relnear e(F) 434.00820523376268 1e-6 "regress x1 x2 t35: model F"
* the same on x1 and t35: 139.24902888596989
quietly test x1 t35
assert r(df) == 2
relnear r(F) 139.24902888596989 1e-6 "test x1 t35"
* dependent constraints go: x1 + x2 = 0 twice over
quietly test x1 + x2 = 0
local f1 = r(F)
test 2*x1 + 2*x2 = 0, accumulate
assert r(df) == 1
relnear r(F) `f1' 1e-12 "a constraint repeated"

* -- The perfect-prediction check reads the values as they are: x near 1e8
* differs among failures and successes only below a float's digits, and
* predicts nothing. glm(yb ~ I(x - 1e8) + z, binomial, weights = fw):
* logLik -66.40783228961179
insheet using fw60.csv, comma double clear
kept "logit yb x z [fw=fw]" "x z _cons"
assert e(N) == 120
relnear e(ll) -66.40783228961179 1e-8 "logit x near 1e8 [fw]: ll"

* -- hascons with dummies spanning the constant and a8 near 1e8: the
* system's constant goes, a8 and the dummies stay.
* lm(y ~ 0 + I(a8 - 1e8) + gd1 + gd2 + gd3 + gd4): rss 205.69681978199449,
* b 1.0241084138255252; sqrt(vcovHC(f, type = "HC1")[1, 1]) 0.070683794462783778
insheet using hc200.csv, comma double clear
quietly regress y a8 gd1 gd2 gd3 gd4, hascons
relnear e(rss) 205.69681978199449 1e-9 "hascons a8: rss"
relnear _b[a8] 1.0241084138255252 1e-7 "hascons a8: b"
assert e(df_m) == 4
quietly regress y a8 gd1 gd2 gd3 gd4, hascons robust
relnear _se[a8] 0.070683794462783778 1e-6 "hascons a8, robust: se"
quietly regress y z gd1 gd2 gd3 gd4, hascons robust
local f = e(F)
quietly regress y a8 gd1 gd2 gd3 gd4, hascons robust
relnear e(F) `f' 1e-6 "hascons robust: model F at 1e8 as at 0"

* -- No constant: x2 = 1000 x1 exactly, dummies making up the constant, two
* of them shifted far (d1 + 1e6, d2 + 1e10), one scaled (1e5 d4). The pair
* goes; the last dummy carries the constant.
insheet using pairsh100.csv, comma double clear
* qr(U, tol = 1e-7) on the unit raw columns: kept x1 x3 x4 x5 x6
_rmcoll x1 x2 x3 x4 x5 x6, noconstant
assert "`r(varlist)'" == "x1 x3 x4 x5 x6"
* sum(resid(lm(y ~ x1 + D[, 1:3]))^2): 91.0167526228
quietly regress y x1 x2 x3 x4 x5 x6, noconstant
relnear e(rss) 91.0167526228 1e-9 "shifted dummies, noconstant: rss"
assert _b[x2] == 0 & _se[x2] == 0 & e(df_m) == 5
* sum(abs(resid(rq(y ~ x1 + D[, 1:3])))): 77.8369572132
quietly _qreg y x1 x2 x3 x4 x5 x6, noconstant
relnear r(sum_adev) 77.8369572132 1e-9 "shifted dummies, noconstant: _qreg sum_adev"
* survreg(Surv(yt, yt > -0.3, type = "left") ~ x1 + D[, 1:3]): loglik -113.915790178
quietly tobit yt x1 x2 x3 x4 x5 x6, noconstant ll(-0.3)
relnear e(ll) -113.915790178 1e-8 "shifted dummies, noconstant: tobit ll"

* -- The constant given by the user: x2 = 1000 x1, x4 = 1e9 x1 + 1e10, x6 a
* dummy + 1e10; about the means x2 and x4 go with x1.
insheet using hc506.csv, comma double clear
gen one = 1
* lm(y ~ X), X the columns x1 x2 x4 x6 about their means: rss 38.2998439775,
* x6 -0.84983113
quietly regress y x1 x2 x4 x6 one, hascons
relnear e(rss) 38.2998439775 1e-9 "hascons, shifted pair: rss"
assert e(df_m) == 2
