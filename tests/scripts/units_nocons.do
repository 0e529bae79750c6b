* Fits without a constant do not depend on where the data sit when their
* columns span the constant (dummies of every level, or a column of ones):
* a regressor shifted by s moves only the coefficients of the columns that
* hold the constant, by s times its slope, and the dependent variable
* shifted by c moves those by c. Each row fits on unit-scale data and again
* on shifted data and compares coefficients, variances, log likelihoods,
* model tests and their degrees of freedom (to 1e-6 relative), and the
* residual sum of squares and F of the linear fits. The same rows in R:
*   lm(y ~ 0 + xs + gd1 + gd2 + gd3 + gd4) has rank 5 and the rss of
*   lm(y ~ 0 + x1 + gd1 + gd2 + gd3 + gd4); glm(yb ~ 0 + one + S7 + x2,
*   binomial) the deviance of glm(yb ~ x1 + x2, binomial).

* The data: 400 observations (set seed 11), a four-level factor g and its
* dummies, x1 = 40 + 30 N(0,1), x2 uniform, y continuous, yb binary, yc
* censored at 0, ym with three outcomes, panels of five for the
* random-effects probit.
set memory 64m
set obs 400
set seed 11
gen int g = 1 + mod(_n, 4)
gen byte gd1 = g == 1
gen byte gd2 = g == 2
gen byte gd3 = g == 3
gen byte gd4 = g == 4
gen double x1 = 40 + 30*invnorm(uniform())
gen double x2 = uniform()
gen double y = 10 + 2*x1 + 20*x2 + 3*g + 25*invnorm(uniform())
gen byte yb = 0.03*(x1 - 40) + x2 - 0.5 + 0.3*g - 0.75 + invnorm(uniform()) > 0
gen double yc = max(0, 0.3*(x1 - 40) + 10*x2 - 4 + 8*invnorm(uniform()))
gen byte ym = 1 + (y > 110) + (y > 140)
gen int grp = 1 + int((_n - 1)/5)
gen double u = invnorm(uniform())
replace u = u[_n - 1] if grp == grp[_n - 1]
gen byte ypr = 0.02*(x1 - 40) + x2 - 0.5 + 0.8*u + invnorm(uniform()) > 0
gen double one = 1
gen double w = 0.5 + uniform()
gen int fq = 1 + mod(_n, 3)

* spanA name k p s j1 j2 ...: the k x k identity with -s at (j, p) for
* each j: b1 = b0 A' moves s times the shifted column's slope (position p)
* out of the coefficient of each column j that holds the constant.
program define spanA
    args name k p s
    matrix `name' = I(`k')
    macro shift 4
    while "`1'" != "" {
        matrix `name'[`1', `p'] = -`s'
        macro shift
    }
end

* spanrow "base fit" "shifted fit" A: the shifted fit's coefficients and
* variance are those of the base fit carried over, b0 A' and A V0 A', each
* to 1e-6 of its own size (a variance far from zero cannot be carried back
* without losing the digits the shift cancels); the log likelihood, model
* test and its df, and the residual sum of squares and F of the linear
* fits are the base fit's.
program define spanrow
    args base changed A
    quietly `base'
    matrix S_b = e(b) * `A''
    matrix S_V = `A' * e(V) * `A''
    scalar S_ll = e(ll)
    scalar S_chi = e(chi2)
    scalar S_df = e(df_m)
    scalar S_rss = e(rss)
    scalar S_F = e(F)
    quietly `changed'
    matrix S_b1 = e(b)
    matrix S_V1 = e(V)
    local k = colsof(S_b)
    if colsof(S_b1) != `k' {
        display "`changed': " colsof(S_b1) " coefficients for `k'"
        exit 9
    }
    local i = 1
    while `i' <= `k' {
        scalar S_si = sqrt(el(S_V,`i',`i'))
        near el(S_b1,1,`i') el(S_b,1,`i') max(abs(el(S_b,1,`i')),S_si) "`changed': b[`i']"
        local j = 1
        while `j' <= `k' {
            near el(S_V1,`i',`j') el(S_V,`i',`j') S_si*sqrt(el(S_V,`j',`j')) "`changed': V[`i',`j']"
            local j = `j' + 1
        }
        local i = `i' + 1
    }
    near e(ll) S_ll max(1,abs(S_ll)) "`changed': ll"
    near e(chi2) S_chi max(1,abs(S_chi)) "`changed': chi2"
    near e(rss) S_rss abs(S_rss) "`changed': rss"
    near e(F) S_F max(1,abs(S_F)) "`changed': F"
    if e(df_m) != S_df {
        display "`changed': df_m " e(df_m) " for " S_df
        exit 9
    }
end

* -- regress with dummies of every level, in every weight form --
* (lm(y ~ 0 + X1e8 + gd1 + gd2 + gd3 + gd4, weights = w) has rank 5 and the
* rss of the same fit on x1.)
gen double X1e8 = x1 + 1e8
gen double X1e10 = x1 + 1e10
spanA A 5 1 1e8 2 3 4 5
spanrow "regress y x1 gd1 gd2 gd3 gd4, noconstant" "regress y X1e8 gd1 gd2 gd3 gd4, noconstant" A
spanrow "regress y x1 gd1 gd2 gd3 gd4 [aw=w], noconstant" "regress y X1e8 gd1 gd2 gd3 gd4 [aw=w], noconstant" A
spanrow "regress y x1 gd1 gd2 gd3 gd4 [fw=fq], noconstant" "regress y X1e8 gd1 gd2 gd3 gd4 [fw=fq], noconstant" A
spanrow "regress y x1 gd1 gd2 gd3 gd4 [iw=w], noconstant" "regress y X1e8 gd1 gd2 gd3 gd4 [iw=w], noconstant" A
spanA A 5 1 1e10 2 3 4 5
spanrow "regress y x1 gd1 gd2 gd3 gd4, noconstant" "regress y X1e10 gd1 gd2 gd3 gd4, noconstant" A
spanrow "regress y x1 gd1 gd2 gd3 gd4 [aw=w], noconstant" "regress y X1e10 gd1 gd2 gd3 gd4 [aw=w], noconstant" A
spanrow "regress y x1 gd1 gd2 gd3 gd4 [fw=fq], noconstant" "regress y X1e10 gd1 gd2 gd3 gd4 [fw=fq], noconstant" A
spanrow "regress y x1 gd1 gd2 gd3 gd4 [iw=w], noconstant" "regress y X1e10 gd1 gd2 gd3 gd4 [iw=w], noconstant" A
* The robust forms: the sandwich, its model test and that test's df are the
* unit-scale fit's (sandwich(lm(...)) of the fit on X1e10 equals that on x1).
spanA A 5 1 1e10 2 3 4 5
spanrow "regress y x1 gd1 gd2 gd3 gd4, noconstant robust" "regress y X1e10 gd1 gd2 gd3 gd4, noconstant robust" A
spanrow "regress y x1 gd1 gd2 gd3 gd4, noconstant cluster(grp)" "regress y X1e10 gd1 gd2 gd3 gd4, noconstant cluster(grp)" A
spanrow "regress y x1 gd1 gd2 gd3 gd4, noconstant hc2" "regress y X1e10 gd1 gd2 gd3 gd4, noconstant hc2" A
spanrow "regress y x1 gd1 gd2 gd3 gd4, noconstant hc3" "regress y X1e10 gd1 gd2 gd3 gd4, noconstant hc3" A
spanrow "regress y x1 gd1 gd2 gd3 gd4 [pw=w], noconstant" "regress y X1e10 gd1 gd2 gd3 gd4 [pw=w], noconstant" A
spanrow "regress y x1 gd1 gd2 gd3 gd4 [fw=fq], noconstant robust" "regress y X1e10 gd1 gd2 gd3 gd4 [fw=fq], noconstant robust" A
* A column of ones in place of the dummies.
spanA A 3 2 1e10 1
spanrow "regress y one x1 x2, noconstant" "regress y one X1e10 x2, noconstant" A
spanrow "regress y one x1 x2, noconstant cluster(grp)" "regress y one X1e10 x2, noconstant cluster(grp)" A

* -- the dependent variable far from zero --
* The residual is that of the unshifted fit whatever the mean of y:
* lm(I(y + c) ~ 0 + gd1 + gd2 + gd3 + gd4 + x1) has the rss of the fit of y.
program define yrow
    args base changed c
    quietly `base'
    matrix Y_b0 = e(b)
    matrix Y_V0 = e(V)
    scalar Y_rss0 = e(rss)
    quietly `changed'
    near e(rss) Y_rss0 Y_rss0 "`changed': rss"
    matrix Y_b1 = e(b)
    matrix Y_V1 = e(V)
    local k = colsof(Y_b0)
    local i = 1
    while `i' <= `k' {
        local shift = cond(`i' <= 4, `c', 0)
        near el(Y_b1,1,`i')-`shift' el(Y_b0,1,`i') max(1,abs(el(Y_b0,1,`i'))) "`changed': b[`i']"
        near sqrt(el(Y_V1,`i',`i')) sqrt(el(Y_V0,`i',`i')) sqrt(el(Y_V0,`i',`i')) "`changed': se[`i']"
        local i = `i' + 1
    }
end
* The residual and every standard error are kept where the mean of y
* passes 1e7 times the root mean squared error.
gen double ys1e9 = y + 1e9
yrow "regress y gd1 gd2 gd3 gd4 x1, noconstant" "regress ys1e9 gd1 gd2 gd3 gd4 x1, noconstant" 1e9
yrow "regress y gd1 gd2 gd3 gd4 x1, noconstant robust" "regress ys1e9 gd1 gd2 gd3 gd4 x1, noconstant robust" 1e9
* anova sums y about its mean when the cells of a factor hold the constant:
* the residual is kept to the last digits at 1e7 and at 1e9 (the cells of g
* come first in e(b)).
gen double ys1e7 = y + 1e7
yrow "anova y g x1, continuous(x1) noconstant" "anova ys1e7 g x1, continuous(x1) noconstant" 1e7
yrow "anova y g x1, continuous(x1) noconstant" "anova ys1e9 g x1, continuous(x1) noconstant" 1e9

* -- likelihood fits: dummies or a column of ones with a regressor far from zero --
* (glm(yb ~ 0 + gd1 + gd2 + gd3 + gd4 + S7 + x2, binomial) keeps S7 and has the
* deviance of the fit on x1; so do the probit link, survreg's left-censored
* gaussian for tobit and cnreg, and multinom(ym ~ 0 + one + S7 + x2).)
gen double S7 = x1 + 1e7
spanA A 6 5 1e7 1 2 3 4
spanrow "logit yb gd1 gd2 gd3 gd4 x1 x2, nocons" "logit yb gd1 gd2 gd3 gd4 S7 x2, nocons" A
spanrow "probit yb gd1 gd2 gd3 gd4 x1 x2, nocons" "probit yb gd1 gd2 gd3 gd4 S7 x2, nocons" A
spanrow "logit yb gd1 gd2 gd3 gd4 x1 x2, nocons cluster(grp)" "logit yb gd1 gd2 gd3 gd4 S7 x2, nocons cluster(grp)" A
spanrow "probit yb gd1 gd2 gd3 gd4 x1 x2, nocons cluster(grp)" "probit yb gd1 gd2 gd3 gd4 S7 x2, nocons cluster(grp)" A
spanA A 3 2 1e7 1
spanrow "logit yb one x1 x2, nocons" "logit yb one S7 x2, nocons" A
spanrow "probit yb one x1 x2, nocons" "probit yb one S7 x2, nocons" A
spanA A 4 2 1e7 1
spanrow "tobit yc one x1 x2, ll(0) nocons" "tobit yc one S7 x2, ll(0) nocons" A
gen int cen = -(yc == 0)
spanrow "cnreg yc one x1 x2, censored(cen) nocons" "cnreg yc one S7 x2, censored(cen) nocons" A
matrix A = I(6)
matrix A[1, 2] = -1e7
matrix A[4, 5] = -1e7
spanrow "mlogit ym one x1 x2, nocons" "mlogit ym one S7 x2, nocons" A
matrix b0 = (0, 0, 0, 0.5)
spanA A 4 2 1e7 1
spanrow "_XTRENORM ypr one x1 x2, i(grp) w(one) b(b0) probit noconstant nolog" "_XTRENORM ypr one S7 x2, i(grp) w(one) b(b0) probit noconstant nolog" A

* -- the standard error of the prediction after a fit without a constant --
* The linear prediction is the same function of the data at any shift of a
* regressor, and so is its standard error (stdprow compares their means).
stdprow "regress y x1 gd1 gd2 gd3 gd4, noconstant" "regress y X1e10 gd1 gd2 gd3 gd4, noconstant"
stdprow "regress y x1 gd1 gd2 gd3 gd4, noconstant robust" "regress y X1e10 gd1 gd2 gd3 gd4, noconstant robust"
stdprow "logit yb gd1 gd2 gd3 gd4 x1 x2, nocons" "logit yb gd1 gd2 gd3 gd4 X1e10 x2, nocons"
stdprow "logit yb gd1 gd2 gd3 gd4 x1 x2, nocons cluster(grp)" "logit yb gd1 gd2 gd3 gd4 X1e10 x2, nocons cluster(grp)"
stdprow "mlogit ym one x1 x2, nocons" "mlogit ym one S7 x2, nocons"

* _qreg posts no variance: its coefficients and objective are compared.
quietly _qreg y one x1 x2, nocons
matrix Q0 = e(b)
local adev = e(sum_adev)
quietly _qreg y one S7 x2, nocons
matrix Q1 = e(b)
near el(Q1,1,2) el(Q0,1,2) abs(el(Q0,1,2)) "_qreg: b[S7]"
near el(Q1,1,3) el(Q0,1,3) abs(el(Q0,1,3)) "_qreg: b[x2]"
near el(Q1,1,1)+1e7*el(Q1,1,2) el(Q0,1,1) abs(el(Q0,1,1)) "_qreg: b[one]"
near e(sum_adev) `adev' `adev' "_qreg: sum_adev"

* -- columns that do not span the constant, y far from zero: the residual
* -- is judged against the spread of y, not its total about zero --
* Twelve observations; the values below are exact least squares in Python
* fractions (X = [[x1 + 10**10, x2]], y9 = y + 10**9; b = (X'X)^-1 X'y9,
* rss = sum of (y9 - X b)^2, se = sqrt(diag((X'X)^-1) rss / 10)), the
* numbers of lm(y9 ~ 0 + x10 + x2).
drop _all
input double x1 double x2 double y
49 0 163
26 7 108
57 3 166
32 0 89
60 2 196
54 1 164
70 5 226
63 7 228
57 3 176
51 6 167
69 8 235
43 1 153
end
gen double x10 = x1 + 1e10
gen double y9 = y + 1e9
quietly regress y9 x10 x2, noconstant
near _b[x10] 0.10000001416782954 0.1 "fractions: b[x10]"
near _b[x2] 7.1572196911392698 7.16 "fractions: b[x2]"
near e(rss) 16151.752300412376 16151.75 "fractions: rss"
near _se[x10] 1.891563232375315e-09 1.89e-09 "fractions: se[x10]"
near _se[x2] 4.1692987204587499 4.17 "fractions: se[x2]"
assert e(df_m) == 2

* -- anova without a constant: a covariate far from zero in a product with
* -- a covariate that is also a main effect --
* xs*x2 less s times x2 spans with x2 what xs*x2 does, so the product is
* kept at every shift. The columns do not span the constant, so each shift
* is its own model: exact least squares in Python fractions on the same
* rows (X = [[x1 + s, x2, (x1 + s)*x2]], b = (X'X)^-1 X'y, rss, se =
* sqrt(diag((X'X)^-1) rss / 9), and each term's partial SS, the rss without
* it less the full rss), the numbers of lm(y ~ 0 + xs + x2 + xs:x2) and
* anova() of the nested fits. Each to 1e-7 of its size.
* anrow s b1 b2 b3 rss se1 se2 se3 ss1 ss2 ss3
program define anrow
    args s b1 b2 b3 rss se1 se2 se3 ss1 ss2 ss3
    capture drop xs
    gen double xs = x1 + `s'
    quietly anova y xs x2 xs*x2, continuous(xs x2) noconstant
    assert e(df_m) == 3
    near e(rss) `rss' 0.1*`rss' "anova `s': rss"
    near _b[xs] `b1' 0.1*abs(`b1') "anova `s': b[xs]"
    near _b[x2] `b2' 0.1*abs(`b2') "anova `s': b[x2]"
    near _b[xs*x2] `b3' 0.1*abs(`b3') "anova `s': b[xs*x2]"
    near _se[xs] `se1' 0.1*`se1' "anova `s': se[xs]"
    near _se[x2] `se2' 0.1*`se2' "anova `s': se[x2]"
    near _se[xs*x2] `se3' 0.1*`se3' "anova `s': se[xs*x2]"
    local k = 1
    while `k' <= 3 {
        local term : word `k' of xs x2 xs*x2
        quietly test `term'
        near r(ss) `ss`k'' 0.1*`ss`k'' "anova `s': partial SS of `term'"
        local k = `k' + 1
    }
end
anrow 5e5 0.00029276525051284643 -216557.74947882422 0.43308197154277904 5334.1834221143859 2.2914615404383145e-5 48376.936663848158 0.096743124523277731 96747.409551784528 11876.710379700142 11877.510602639135
anrow 1e7 1.4639528859585897e-5 -4331246.380916371 0.43312296154177142 5334.942879832598 1.1459159495496021e-6 967505.45908971198 0.096750008430153763 96746.650094066316 11879.7197154979 11879.759738050525
anrow 1e8 1.4639588848981471e-6 -43312507.100508241 0.4331249033492473 5334.9788592477284 1.1459247224263907e-7 9675038.8294738919 0.09675033454667433 96746.614114651186 11879.862288026192 11879.866290335493
* The leverages after the last fit are those of its three columns: the
* diagonal of X (X'X)^-1 X' in the same fractions, .22152482922503489 in
* the first row, summing to 3.
quietly _predict h, hat
quietly summarize h
near r(sum) 3 0.1*3 "anova 1e8: sum of leverages"
near h[1] 0.22152482922503489 0.1*0.22152482922503489 "anova 1e8: leverage 1"
