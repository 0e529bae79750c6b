* Robust variances, model tests and prediction standard errors do not
* depend on a regressor's location. Each row fits a model with x1 and again
* with x1 plus a large constant, and compares what the shift leaves as it
* is: the slopes and their standard errors, the model test and its degrees
* of freedom, and the standard error of the prediction.

* The data: 5,000 incomes (set seed 3, x1 = 40 + 10 N(0,1), x2 uniform,
* inc = 30000 + 500 x1 + 8000 x2 + 9000 N(0,1)), a binary and an ordered
* outcome, survival times, weights and two kinds of groups.
set memory 64m
set obs 5000
set seed 3
gen double x1 = 40 + 10*invnorm(uniform())
gen double x2 = uniform()
gen double inc = 30000 + 500*x1 + 8000*x2 + 9000*invnorm(uniform())
gen byte yb = inc > 52000
gen byte yo = 1 + (inc > 45000) + (inc > 55000)
gen double off = x2/10
gen double aw = 0.5 + uniform()
gen int g = 1 + int((_n - 1)/50)
gen int id = 1 + int((_n - 1)/5)
gen double T = -ln(uniform()) * exp(-0.03*(x1 - 40) - 0.8*x2)
gen byte d = uniform() < 0.8
gen double S6 = x1 + 1e6
gen double S7 = x1 + 1e7
gen double S8 = x1 + 1e8
gen double S9 = x1 + 1e9

* shiftrow "base fit" "shifted fit" positions (up to four): at each one the
* coefficient and its standard error equal the base fit's (a shift moves
* only the intercepts), and so do the model test (F or chi2) and its df.
program define shiftrow
    args base changed p1 p2 p3 p4
    quietly `base'
    matrix U_b0 = e(b)
    matrix U_V0 = e(V)
    scalar U_F0 = e(F)
    scalar U_chi0 = e(chi2)
    scalar U_df0 = e(df_m)
    quietly `changed'
    matrix U_b1 = e(b)
    matrix U_V1 = e(V)
    local n = 1
    while "`p`n''" != "" {
        local i `p`n''
        local n = `n' + 1
        scalar U_si = sqrt(el(U_V0,`i',`i'))
        near el(U_b1,1,`i') el(U_b0,1,`i') max(abs(el(U_b0,1,`i')),U_si) "`changed': b[`i']"
        near sqrt(el(U_V1,`i',`i')) U_si U_si "`changed': se[`i']"
    }
    near e(F) U_F0 max(1,abs(U_F0)) "`changed': F"
    near e(chi2) U_chi0 max(1,abs(U_chi0)) "`changed': chi2"
    if e(df_m) != U_df0 {
        display "`changed': df_m " e(df_m) " for " U_df0
        exit 9
    }
end

* -- the robust F of regress --
* The unshifted fit against an independent computation on these data
* (written out with outsheet inc x1 x2 at %21.0g), the HC1 sandwich and
* its Wald test summed in 50-digit decimal arithmetic:
*   X = [[x1, x2, 1] ...]; b = (X'X)^-1 X'y; e = y - X b
*   V = n/(n-3) (X'X)^-1 (sum e_i^2 x_i x_i') (X'X)^-1
*   F = b[0:2]' V[0:2,0:2]^-1 b[0:2] / 2 == 855.1336725311066
quietly regress inc x1 x2, robust
near e(F) 855.1336725311066 855 "robust F"
assert e(df_m) == 2 & e(df_r) == 4997
quietly regress inc S7 x2, robust
near e(F) 855.1336725311066 855 "robust F at 1e7"
assert e(df_m) == 2

* -- the model test and the sandwich of every estimator --
shiftrow "regress inc x1 x2, robust" "regress inc S7 x2, robust" 1 2
shiftrow "regress inc x1 x2, robust" "regress inc S9 x2, robust" 1 2
shiftrow "regress inc x1 x2 [pw=aw]" "regress inc S7 x2 [pw=aw]" 1 2
shiftrow "regress inc x1 x2, robust cluster(g)" "regress inc S7 x2, robust cluster(g)" 1 2
shiftrow "regress inc x1 x2, hc2" "regress inc S7 x2, hc2" 1 2
shiftrow "regress inc x1 x2, hc2" "regress inc S8 x2, hc2" 1 2
shiftrow "regress inc x1 x2, hc3" "regress inc S8 x2, hc3" 1 2
shiftrow "logit yb x1 x2, offset(off)" "logit yb S6 x2, offset(off)" 1 2
shiftrow "probit yb x1 x2, offset(off)" "probit yb S6 x2, offset(off)" 1 2
shiftrow "ologit yo x1 x2, offset(off)" "ologit yo S6 x2, offset(off)" 1 2
shiftrow "oprobit yo x1 x2, offset(off)" "oprobit yo S6 x2, offset(off)" 1 2
shiftrow "logit yb x1 x2, robust" "logit yb S9 x2, robust" 1 2
shiftrow "logit yb x1 x2, cluster(id)" "logit yb S9 x2, cluster(id)" 1 2
shiftrow "probit yb x1 x2, robust" "probit yb S8 x2, robust" 1 2
shiftrow "ologit yo x1 x2, robust" "ologit yo S8 x2, robust" 1 2
shiftrow "mlogit yo x1 x2, robust" "mlogit yo S6 x2, robust" 1 2 4 5
shiftrow "cox T x1 x2, dead(d) robust" "cox T S6 x2, dead(d) robust" 1 2

* -- an offset of large location --
* The constant of the random-effects fits takes up the offset's location:
* from a start whose constant leaves every index near 10 or 1e8 (every
* probability near 0 or 1) the fit with the offset moved is the fit with
* the offset as it is, to the log likelihood.
gen double one = 1
gen double O10 = off + 10
gen double O8 = off + 1e8
matrix U_s = (0, 0, 0, .5)
program define offrow
    args base changed
    quietly `base'
    scalar U_llb = e(ll)
    shiftrow "`base'" "`changed'" 1 2 4
    near e(ll) U_llb max(1,abs(U_llb)) "`changed': ll"
end
local re "i(id) w(one) b(U_s) nolog"
offrow "_XTRENORM yb x1 x2, `re' probit offset(off)" "_XTRENORM yb x1 x2, `re' probit offset(O10)"
offrow "_XTRENORM yb x1 x2, `re' probit offset(off)" "_XTRENORM yb x1 x2, `re' probit offset(O8)"
offrow "_XTRENORM yb x1 x2, `re' logit offset(off)" "_XTRENORM yb x1 x2, `re' logit offset(O8)"

* -- _robust after results of a regressor of large mean --
* The results posted are the least-squares fit's, with (X'X)^-1 as their
* variance and the residuals as scores.
program define robrow
    args x opts
    quietly regress inc `x' x2
    matrix U_rb = e(b)
    matrix U_rV = e(V) / (e(rmse)^2)
    capture drop U_e
    quietly _predict double U_e, resid
    estimates post U_rb U_rV
    _robust U_e `opts'
end
shiftrow "robrow x1" "robrow S7" 1 2
shiftrow "robrow x1 ,cluster(g)" "robrow S7 ,cluster(g)" 1 2

* -- the standard error of the prediction --
* stdprow (tests/scripts/lib) compares the means of stdp of two fits.
gen double S5 = x1 + 1e5
stdprow "regress inc x1 x2, robust" "regress inc S5 x2, robust"
stdprow "regress inc x1 x2 [pw=aw]" "regress inc S5 x2 [pw=aw]"
stdprow "logit yb x1 x2, robust" "logit yb S5 x2, robust"
* A least-squares fit about the means reads its variance in those terms.
stdprow "regress inc x1 x2" "regress inc S8 x2"
* So does a robust fit: the variance of its prediction at the means is kept
* apart from the posted variance, whose constant's element holds it only to
* some units of m^2 se(x)^2 1e-16 for a regressor of mean m.
stdprow "regress inc x1 x2, robust" "regress inc S7 x2, robust"
stdprow "regress inc x1 x2 [pw=aw]" "regress inc S7 x2 [pw=aw]"
stdprow "regress inc x1 x2, robust" "regress inc S8 x2, robust"
stdprow "regress inc x1 x2 [pw=aw]" "regress inc S8 x2 [pw=aw]"
stdprow "regress inc x1 x2, robust cluster(g)" "regress inc S8 x2, robust cluster(g)"
stdprow "regress inc x1 x2, hc2" "regress inc S8 x2, hc2"
stdprow "regress inc x1 x2, hc3" "regress inc S8 x2, hc3"
gen double z = x1 + x2*x2 + invnorm(uniform())
gen double Z8 = z + 1e8
stdprow "regress inc x1 x2 (z x2), robust" "regress inc S8 x2 (Z8 x2), robust"
