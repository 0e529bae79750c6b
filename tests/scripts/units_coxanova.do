* Fits do not depend on the units of the data: cox with a covariate of very
* large mean, every form of anova with covariates of large mean, and
* weights of any constant value. Each row fits a model on unit-scale data,
* fits it again after the change, undoes the change and compares (the
* harness near, unitrow and undo is in lib/).

set memory 64m
set matsize 200
set obs 3000
set seed 3
gen double x1 = 40 + 10*invnorm(uniform())
gen double x2 = uniform()
gen double inc = 30000 + 500*x1 + 8000*x2 + 9000*invnorm(uniform())
gen double T = -ln(uniform()) * exp(-0.03*(x1 - 40) - 0.8*x2)
gen byte d = uniform() < 0.8
gen byte g4 = 1 + mod(_n, 4)
gen double one = 1

* -- cox: a covariate of very large mean --
* The partial likelihood does not move with a covariate's location; x1 plus
* 1e10, and x1 in thousands plus 1e7, give the fit on x1.
gen double S10 = x1 + 1e10
gen double Sm = x1*1e-3 + 1e7
matrix A = I(2)
unitrow "cox T x1 x2, dead(d)" "cox T S10 x2, dead(d)" A
undo A 2 1 1 1e-3
unitrow "cox T x1 x2, dead(d)" "cox T Sm x2, dead(d)" A
* Equal sampling weights of 1e-20 give the unweighted robust fit: the
* iterations judge a step on the coefficients' scales in the weights' units.
gen double pw20 = 1e-20
matrix A = I(2)
unitrow "cox T x1 x2, dead(d) robust" "cox T x1 x2 [pw=pw20], dead(d)" A .
drop pw20
* R's coxph centres its covariates; the fit on these data (written out with
* outsheet at %21.0g) by Newton's method on the centred covariates, in
* double precision apart from this program, gives what
*   coxph(Surv(T, d) ~ I(x1 + 1e10) + x2, data = d)
* gives: b .0317547299334, se .00214901541017.
quietly cox T S10 x2, dead(d)
near _b[S10] .0317547299334 .00215 "cox S10: coxph b"
near _se[S10] .00214901541017 .00215 "cox S10: coxph se"
* The baseline cumulative hazard stays that of covariates 0: the running
* sum over the failures of 1/S0, S0 the sum of exp(x'b) over the subjects
* still at risk (no ties in T).
quietly cox T x1 x2, dead(d) basechazard(H0)
gen double U_r = exp(_b[x1]*x1 + _b[x2]*x2)
gen double U_nt = -T
sort U_nt
gen double U_S0 = sum(U_r)
sort T
gen double U_H = sum(d/U_S0)
assert abs(U_H - H0) <= 1e-9 * U_H
drop U_* H0

* -- anova: two covariates and their product --
* y = c + a1 x1 + a2 x2 + a3 x1 x2 is, with xs = x1 + s, the model with
* constant c - s a1 and x2 coefficient a2 - s a3: A moves them back.
* anovafit "base" "changed" [A]: R-squared, the model and residual sums of
* squares and their df equal; with A, unitrow too.
program define anovafit
    args base changed A
    quietly `base'
    local r20 = e(r2)
    local mss0 = e(mss)
    local rss0 = e(rss)
    local dfm0 = e(df_m)
    quietly `changed'
    near e(r2) `r20' 1 "`changed': r2"
    near e(mss) `mss0' `mss0' "`changed': mss"
    near e(rss) `rss0' `rss0' "`changed': rss"
    assert e(df_m) == `dfm0'
    if "`A'" != "" {
        unitrow "`base'" "`changed'" `A'
    }
end
* testrow "fit" "test": the term's partial SS, F and df, to compare.
program define testrow
    args fit terms
    quietly `fit'
    quietly test `terms'
    assert r(df) > 0 & r(ss) > 0 & r(ss) < .
    global T_ss = r(ss)
    global T_F = r(F)
    global T_df = r(df)
end
gen double xs5 = x1 + 1e5
gen double xs7 = x1 + 1e7
local base "anova inc x1 x2 x1*x2, continuous(x1 x2)"
testrow "`base'" x1*x2
local ss0 = $T_ss
local F0 = $T_F
undo A 4 1 2 1e5
matrix A[3, 4] = 1e5
anovafit "`base'" "anova inc xs5 x2 xs5*x2, continuous(xs5 x2)" A
* At 1e7 the raw constant's variance cancels 1e11-fold when it is moved
* back: the invariant results are compared, and the product's coefficient.
quietly `base'
local b0 = _b[x1*x2]
local se0 = _se[x1*x2]
anovafit "`base'" "anova inc xs7 x2 xs7*x2, continuous(xs7 x2)"
* R's lm is least squares to its last digits: the exact rational solution
* on the written-out data, lm(inc ~ I(x1 + 1e7) * x2, d), has R-squared
* .2613274276968 and product coefficient -60.0116006247291.
near e(r2) .2613274276968 1 "xs7*x2: lm r2"
near _b[xs7*x2] -60.0116006247291 60 "xs7*x2: lm b"
near _b[xs7*x2] `b0' `se0' "xs7*x2: b"
near _se[xs7*x2] `se0' `se0' "xs7*x2: se"
local s = 5
while `s' <= 7 {
    testrow "anova inc xs`s' x2 xs`s'*x2, continuous(xs`s' x2)" xs`s'*x2
    near $T_ss `ss0' `ss0' "xs`s'*x2: partial SS"
    near $T_F `F0' `F0' "xs`s'*x2: F"
    assert $T_df == 1
    local s = `s' + 2
}

* -- anova without a constant: the factor's cells hold the constant --
* inc = sum a_l g_l + b x1 is, with x6 = x1 + 1e6, the model with cell
* coefficients a_l - 1e6 b.
gen double x6 = x1 + 1e6
matrix A = I(5)
local l = 1
while `l' <= 4 {
    matrix A[`l', 5] = 1e6
    local l = `l' + 1
}
anovafit "anova inc g4 x1, continuous(x1) noconstant" "anova inc g4 x6, continuous(x6) noconstant" A
* The covariate's term ahead of the factor's.
matrix A = I(5)
local l = 2
while `l' <= 5 {
    matrix A[`l', 1] = 1e6
    local l = `l' + 1
}
anovafit "anova inc x1 g4, continuous(x1) noconstant" "anova inc x6 g4, continuous(x6) noconstant" A
* lm(inc ~ factor(g4) + I(x1 + 1e6) - 1, d), exactly as above: R-squared
* (about zero) .970622815744421, slope 489.024605518869.
quietly anova inc g4 x6, continuous(x6) noconstant
near e(r2) .970622815744421 1 "noconstant x6: lm r2"
near _b[x6] 489.024605518869 489 "noconstant x6: lm b"
testrow "anova inc g4 x1, continuous(x1) noconstant" x1
local ss0 = $T_ss
testrow "anova inc g4 x6, continuous(x6) noconstant" x6
near $T_ss `ss0' `ss0' "noconstant x6: partial SS"
assert $T_df == 1
* The test of the factor is that of its cells' coefficients all 0, of
* rank 4 at any location of the covariate; the hypothesis itself moves with
* it (inc = b x1 against inc = b x6). Exactly in python 3 with fractions on
* the data written out at %21.0g, the restricted least squares less the
* full, F over 4 and 2995 df (lm(inc ~ x1 - 1) against
* lm(inc ~ factor(g4) + x1 - 1), and the same with x6, x8 and S10, each
* read as the double x1 + shift it holds):
*   x1:  SS 208714027643.0551, F 585.9029407904452
*   x6:  SS 72191986588.20898, F 202.65766379572284
*   x8:  SS 72207625774.96307, F 202.70156619200705
*   S10: SS 72207781861.68022, F 202.7020041161999
* At a large shift the cells' coefficients all follow the covariate's, so
* their variance is nearly of rank one: the test reads the variance kept
* about the shift and must not lose the other directions to rounding.
gen double x8 = x1 + 1e8
testrow "anova inc g4 x1, continuous(x1) noconstant" g4
near $T_ss 208714027643.0551 208714027643 "noconstant g4: partial SS"
near $T_F 585.9029407904452 585.9 "noconstant g4: F"
assert $T_df == 4
testrow "anova inc g4 x6, continuous(x6) noconstant" g4
near $T_ss 72191986588.20898 72191986588 "noconstant g4 after x6: partial SS"
near $T_F 202.65766379572284 202.66 "noconstant g4 after x6: F"
assert $T_df == 4
testrow "anova inc g4 x8, continuous(x8) noconstant" g4
near $T_ss 72207625774.96307 72207625775 "noconstant g4 after x8: partial SS"
near $T_F 202.70156619200705 202.70 "noconstant g4 after x8: F"
assert $T_df == 4
testrow "anova inc g4 S10, continuous(S10) noconstant" g4
near $T_ss 72207781861.68022 72207781862 "noconstant g4 after S10: partial SS"
near $T_F 202.7020041161999 202.70 "noconstant g4 after S10: F"
assert $T_df == 4
* The same model with the covariate's term first.
testrow "anova inc x8 g4, continuous(x8) noconstant" g4
near $T_ss 72207625774.96307 72207625775 "noconstant g4 before x8: partial SS"
near $T_F 202.70156619200705 202.70 "noconstant g4 before x8: F"
assert $T_df == 4
drop x8
* A slope per cell without a constant: the cells' coefficients move by
* 1e5 times their slopes (at 1e7 the invariant results are compared).
matrix A = I(8)
local l = 1
while `l' <= 4 {
    matrix A[`l', `l' + 4] = 1e5
    local l = `l' + 1
}
local f "continuous(xs7) noconstant"
local base "anova inc g4 g4*x1, continuous(x1) noconstant"
anovafit "`base'" "anova inc g4 g4*xs5, continuous(xs5) noconstant" A
anovafit "`base'" "anova inc g4 g4*xs7, `f'"
testrow "anova inc g4 g4*x1, continuous(x1) noconstant" g4*x1
local ss0 = $T_ss
testrow "anova inc g4 g4*xs7, `f'" g4*xs7
near $T_ss `ss0' `ss0' "noconstant g4*xs7: partial SS"
assert $T_df == 4

* -- anova with repeated measures: a covariate of large mean --
* Four measurements (time) of each of 60 subjects; the covariate varies
* within subjects. The fit, the covariate's test and the epsilons are those
* of the unshifted covariate.
gen int id = 1 + int((_n - 1)/4)
gen byte time = 1 + mod(_n - 1, 4)
gen double yr = inc/1000 + time*x2
local rep "repeated(time)"
quietly anova yr id time x1 in 1/240, continuous(x1) `rep'
local r20 = e(r2)
local gg0 = e(gg1)
local hf0 = e(hf1)
quietly test x1
local ss0 = r(ss)
quietly anova yr id time xs7 in 1/240, continuous(xs7) `rep'
near e(r2) `r20' 1 "repeated: r2"
near e(gg1) `gg0' 1 "repeated: gg"
near e(hf1) `hf0' 1 "repeated: hf"
quietly test xs7
near r(ss) `ss0' `ss0' "repeated: partial SS"
assert r(df) == 1

* The pooled covariance and the epsilons do not move with the dependent
* variable's location: yq plus 1e6 or 1e8 (eighths below 64, exact in
* doubles at either shift) gives e(Srep), e(gg1) and e(hf1) of yq. Exactly
* in python 3, on the 120 subjects of in 1/480:
*   from fractions import Fraction as F
*   for n in 1..480: i = 1 + (n-1)//4; t = 1 + (n-1)%4; a = 1 + i%3
*     y = F(n*37%101, 8) + F(i*13%17, 4) + F(i%5*t, 4) + F(t*a, 2)
*   S = the sum over the groups a and their subjects' vectors v (by t) of
*       (v - mean_a)(v - mean_a)', over 117 = sum of (subjects - 1)
*   M = rows [1,-1,0,0], [1,1,-2,0], [1,1,1,-3], each over its length
*   A = M S M'; gg = tr(A)^2 / (3 sum A_ij^2)
*   hf = (120*3*gg - 2) / (3*(117 - 3*gg))
*   gg .8458041859000109, hf .8808977491633454, S[3,3] 16.711311431623933,
*   S[1,4] 8.83815438034188
* A frequency weight counts a subject as that many subjects (weights
* 1 + i%2): the means by group are weighted, the outer products times w,
* over 177 = sum of (W_a - 1): gg .85050839999481, S[3,3] 16.841457744821092,
* S[1,4] 8.4321430673258.
gen byte a3 = 1 + mod(id, 3)
gen double yq = mod(_n*37, 101)/8 + mod(id*13, 17)/4 + mod(id, 5)*time/4 + time*a3/2
gen double yq6 = yq + 1e6
gen double yq8 = yq + 1e8
gen byte fq = 1 + mod(id, 2)
* reprow y wt gg hf S33 S14: the fit's epsilons and pooled covariance.
program define reprow
    args y wt gg hf s33 s14
    quietly anova `y' a3 / id|a3 time a3*time in 1/480 `wt', repeated(time)
    near e(gg1) `gg' 1 "`y' `wt': gg"
    if "`hf'" != "" {
        near e(hf1) `hf' 1 "`y' `wt': hf"
    }
    matrix U_S = e(Srep)
    near U_S[3,3] `s33' `s33' "`y' `wt': Srep[3,3]"
    near U_S[1,4] `s14' `s14' "`y' `wt': Srep[1,4]"
end
local want ".8458041859000109 .8808977491633454 16.711311431623933 8.83815438034188"
reprow yq "" `want'
quietly anova yq a3 / id|a3 time a3*time in 1/480, repeated(time)
matrix U_S0 = e(Srep)
local gg0 = e(gg1)
local hf0 = e(hf1)
local y yq6
while "`y'" != "" {
    reprow `y' "" `want'
    quietly anova `y' a3 / id|a3 time a3*time in 1/480, repeated(time)
    near e(gg1) `gg0' 1 "`y': gg of yq"
    near e(hf1) `hf0' 1 "`y': hf of yq"
    assert mreldif(e(Srep), U_S0) < 1e-9
    local y = cond("`y'" == "yq6", "yq8", "")
}
reprow yq8 "[fw=fq]" .85050839999481 "" 16.841457744821092 8.4321430673258

* -- equal weights of any size --
* Sampling weights of 1e300 give the unweighted means, ratios and their
* design-based and SRS variances.
gen double w300 = 1e300
program define svyrow
    args vars opts
    quietly _svy `vars', `opts' vsrs(*)
    local e0 = r(estimate)
    local v0 = r(Var)
    local s0 = r(Var_srs)
    quietly _svy `vars' [pw=w300], `opts' vsrs(*)
    near r(estimate) `e0' abs(`e0') "_svy `vars' `opts': estimate"
    near r(Var) `v0' `v0' "_svy `vars' `opts': Var"
    near r(Var_srs) `s0' `s0' "_svy `vars' `opts': Var_srs"
end
svyrow inc
svyrow "inc x1" "type(r)"

* _huber's sandwich does not change with a common factor of the weights.
program define hubrow
    args wt
    quietly regress inc x1 x2
    capture drop U_e
    quietly _predict double U_e, resid
    _huber U_e one `wt'
end
matrix A = I(3)
unitrow "hubrow" "hubrow [pw=w300]" A .
unitrow "hubrow" "hubrow [aw=w300]" A .
* Group summaries: the standard deviations of the cells and the analysis
* of variance of oneway.
quietly oneway inc g4
local F0 = r(F)
local mss0 = r(mss)
quietly oneway inc g4 [aw=w300]
near r(F) `F0' `F0' "oneway aw 1e300: F"
near r(mss) `mss0' `mss0' "oneway aw 1e300: mss"

* -- a sum of weights that rounding keeps from a whole number --
* 3000 importance weights of 0.002 sum to 5.99999999999956 in any order of
* addition close to the data's: six observations, three residual degrees
* of freedom, and the F of the unweighted fit times 3/2997 (both sums of
* squares scale alike).
gen double w2 = 0.002
quietly regress inc x1 x2
local F0 = e(F)
quietly regress inc x1 x2 [iw=w2]
assert e(N) == 6 & e(df_r) == 3
near e(F) `F0'*3/2997 `F0'*3/2997 "iweights 0.002: F"
