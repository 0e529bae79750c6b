* Fits do not depend on the units of the data. Each row fits a model on
* unit-scale data, fits it again after a change of units (the dependent
* variable or a regressor times a factor, a regressor plus a constant,
* equal weights of any value), undoes the change, and compares:
* coefficients and standard errors to 1e-6 relative, log likelihoods
* shifted as the units say, the same model test and the same variables
* dropped.

* The data: incomes, a binary outcome, three ordered and unordered
* outcomes, survival times and matched groups.
set memory 64m
set obs 3000
set seed 3
gen double x1 = 40 + 10*invnorm(uniform())
gen double x2 = uniform()
gen double inc = 30000 + 500*x1 + 8000*x2 + 9000*invnorm(uniform())
gen byte yb = inc > 52000
gen byte yo = 1 + (inc > 45000) + (inc > 55000)
gen double T = -ln(uniform()) * exp(-0.03*(x1 - 40) - 0.8*x2)
gen byte d = uniform() < 0.8
gen int grp = 1 + int((_n - 1)/5)
gen double z = x1 - 40
gen double one = 1

* The harness (near, unitrow, undo) is in lib/ beside this file, shared by
* every units_*.do table.

* -- the dependent variable in other units --
gen double incm = inc * 1e-6
gen double incb = inc * 1e8
matrix A = I(3) * 1e6
unitrow "regress inc x1 x2" "regress incm x1 x2" A e(N)*ln(1e-6)
matrix A = I(3) * 1e-8
unitrow "regress inc x1 x2" "regress incb x1 x2" A e(N)*ln(1e8)

* -- a regressor in other units --
gen double P = x1 * 5e6
gen double Xs = x1 * 1e-6
undo A 3 1 1 5e6
unitrow "regress inc x1 x2" "regress inc P x2" A
undo A 3 1 1 1e-6
unitrow "regress inc x1 x2" "regress inc Xs x2" A

* -- a regressor of large mean --
gen double X6 = x1 + 1e6
undo A 3 3 1 1e6
unitrow "regress inc x1 x2" "regress inc X6 x2" A

* -- equal weights of any value --
gen double w20 = 1e-20
gen double w300 = 1e300
matrix A = I(3)
unitrow "regress inc x1 x2" "regress inc x1 x2 [aw=w20]" A
unitrow "regress inc x1 x2" "regress inc x1 x2 [aw=w300]" A

* -- test, model tests and _huber: a regressor in other units; importance
* -- weights whose sum passes the largest count --
* test P7 (P7 a price near 8e8) is the F of x1, the square of its t.
gen double P7 = x1 * 2e7
quietly regress inc x1 x2
quietly test x1
local F1 = r(F)
quietly test x1 x2
local F2 = r(F)
quietly regress inc P7 x2
quietly test P7
local F = r(F)
assert r(df) == 1
near `F' `F1' `F1' "test P7: F"
local t2 = (_b[P7]/_se[P7])^2
near `F' `t2' `F1' "test P7: t squared"
quietly test P7 x2
local F = r(F)
near `F' `F2' `F2' "test P7 x2: F"
assert r(df) == 2
* Both constraints of a pair on the same coefficient: one is dropped
* whatever the units.
quietly test P7 = 0
quietly test 0.5*P7 = 0, accumulate
assert r(df) == 1
* The model test of a robust fit with a regressor times 1e7 (logit) and
* 1e8 (cox).
gen double X7 = x1 * 1e7
gen double X8 = x1 * 1e8
undo A 3 1 1 1e7
unitrow "logit yb x1 x2, robust" "logit yb X7 x2, robust" A
undo A 2 1 1 1e8
unitrow "cox T x1 x2, dead(d) robust" "cox T X8 x2, dead(d) robust" A .
* _huber after a regressor of large mean equals _huber after the regressor
* itself, with the constant moved by the shift.
program define hubrow
    args y x
    quietly regress `y' `x' x2
    capture drop U_e
    quietly _predict double U_e, resid
    _huber U_e one
end
undo A 3 3 1 1e6
unitrow "hubrow inc x1" "hubrow inc X6" A .
undo A 3 1 1 5e6
unitrow "hubrow inc x1" "hubrow inc P" A .
* Importance weights summing past 2147483647 are refused as frequency
* weights are, by every estimator that counts its observations by them.
gen double W6 = 1e6
capture regress inc x1 x2 [iw=W6]
assert _rc == 1400
capture logit yb x1 x2 [iw=W6]
assert _rc == 1400
capture cox T x1 x2 [iw=W6], dead(d)
assert _rc == 1400
capture logit yb x1 x2 [fw=W6]
assert _rc == 1400
capture clogit yb x1 [fw=W6], group(grp)
assert _rc == 1400
* Below that the sum is the number of observations.
gen double W5 = 1e5
quietly regress inc x1 x2 [iw=W5]
assert e(N) == 3e8 & e(df_r) == 3e8 - 3

* -- cox, clogit, _qreg, _rmcoll and factor: a regressor of large mean --
* A shift leaves the cross-products about the means as they are, so the
* same variables are kept; cox and clogit have no constant to absorb it.
gen double X6c = x1 + 1e6
matrix A = I(2)
unitrow "cox T x1 x2, dead(d)" "cox T X6c x2, dead(d)" A
unitrow "clogit yb x1 x2, group(grp)" "clogit yb X6c x2, group(grp)" A
* _qreg posts no variance: its coefficients and objective are compared.
quietly _qreg inc x1 x2
matrix Q0 = e(b)
local adev = e(sum_adev)
quietly _qreg inc X6c x2
undo A 3 3 1 1e6
matrix Q1 = e(b) * A'
local i = 1
while `i' <= 3 {
    local b0 = el(Q0, 1, `i')
    local b1 = el(Q1, 1, `i')
    near `b1' `b0' abs(`b0') "_qreg shifted: b[`i']"
    local i = `i' + 1
}
local adev1 = e(sum_adev)
near `adev1' `adev' `adev' "_qreg shifted: sum_adev"
_rmcoll X6c x2
assert "`r(varlist)'" == "X6c x2"
* A constant is still dropped, however large, and so is a combination.
gen double c6 = 1e6 + 7
gen double s6 = X6c + x2
_rmcoll X6c c6 x2 s6
assert "`r(varlist)'" == "X6c x2"
* Without a constant each column is judged against its own size: a
* regressor of small units is kept, and of two proportional ones the one
* listed first, as with a constant.
gen double Xt = x1 * 1e-14
gen double Xt2 = 2 * Xt
_rmcoll Xt x2 Xt2, noconstant
assert "`r(varlist)'" == "Xt x2"
* factor: variables of mean 1e8 keep their spread; a constant has none.
gen double g2 = z + 5*x2
gen double f1 = z + 1e8
gen double f2 = g2 + 1e8
gen double f3 = x2 + 1e8
quietly factor z g2 x2 c6, pcf
local l1 = r(lambda1)
local l2 = r(lambda2)
quietly factor f1 f2 f3 c6, pcf
near r(lambda1) `l1' 1 "factor: lambda1"
near r(lambda2) `l2' 1 "factor: lambda2"

* -- _qreg: the dependent variable, a regressor and equal weights in other units --
* qregrow "base fit" "changed fit" A f [fy]: b = b_changed * A', sum_adev =
* f times the changed one, and the density at the quantile fy times the
* changed one (fy is the factor y was multiplied by, 1 when left out); both
* fits end by the optimality test.
program define qregrow
    args base changed A f fy
    if "`fy'" == "" {
        local fy 1
    }
    quietly `base'
    matrix U_b0 = e(b)
    local adev0 = r(sum_adev)
    local fr0 = r(f_r)
    assert r(convcode) == 1
    quietly `changed'
    matrix U_b1 = e(b) * `A''
    local adev1 = r(sum_adev) * `f'
    local fr1 = r(f_r) * `fy'
    assert r(convcode) == 1
    local k = colsof(U_b0)
    local i = 1
    while `i' <= `k' {
        near el(U_b1,1,`i') el(U_b0,1,`i') abs(el(U_b0,1,`i')) "`changed': b[`i']"
        local i = `i' + 1
    }
    near `adev1' `adev0' `adev0' "`changed': sum_adev"
    near `fr1' `fr0' `fr0' "`changed': f_r"
end

* The unit-scale fits against R's quantreg on these data (written out with
* outsheet inc x1 x2 at %21.0g):
*   f <- rq(inc ~ x1 + x2, tau = tau, data = d)
*   coef(f); 2 * sum(resid(f) * (tau - (resid(f) < 0)))
quietly _qreg inc x1 x2
near _b[x1] 506.86649719319701 506.87 "median: x1"
near _b[x2] 8641.13812713688640 8641.1 "median: x2"
near _b[_cons] 29515.44314804140959 29515 "median: _cons"
near r(sum_adev) 21782290.337271076 21782290 "median: sum_adev"
quietly _qreg inc x1 x2, quantile(.25)
near _b[x1] 479.82827174574163 479.83 "q25: x1"
near _b[x2] 7621.52381087897265 7621.5 "q25: x2"
near _b[_cons] 24834.05517435766888 24834 "q25: _cons"
near r(sum_adev) 17491175.917520195 17491176 "q25: sum_adev"

* The dependent variable times 1e-6 and 1e8 (incomes in millions and in
* units of 1e-8).
matrix A = I(3) * 1e6
qregrow "_qreg inc x1 x2" "_qreg incm x1 x2" A 1e6 1e-6
matrix A = I(3) * 1e-8
qregrow "_qreg inc x1 x2" "_qreg incb x1 x2" A 1e-8 1e8
qregrow "_qreg inc x1 x2, quantile(.25)" "_qreg incb x1 x2, quantile(.25)" A 1e-8 1e8
* A regressor times 5e6, 1e8 (X8) and 1e-6.
undo A 3 1 1 5e6
qregrow "_qreg inc x1 x2" "_qreg inc P x2" A 1
undo A 3 1 1 1e8
qregrow "_qreg inc x1 x2" "_qreg inc X8 x2" A 1
undo A 3 1 1 1e-6
qregrow "_qreg inc x1 x2" "_qreg inc Xs x2" A 1
* Equal weights: sum_adev is in the units of the weights; the density is
* not.
gen double w8 = 1e8
gen double w10 = 1e10
matrix A = I(3)
qregrow "_qreg inc x1 x2" "_qreg inc x1 x2 [aw=w20]" A 1e20
qregrow "_qreg inc x1 x2" "_qreg inc x1 x2 [aw=w8]" A 1e-8
qregrow "_qreg inc x1 x2" "_qreg inc x1 x2 [aw=w10]" A 1e-10
qregrow "_qreg inc x1 x2" "_qreg inc x1 x2 [aw=w300]" A 1e-300
qregrow "_qreg inc x1 x2, quantile(.25)" "_qreg inc x1 x2 [aw=w20], quantile(.25)" A 1e20

* -- the random-effects probit: a regressor of large mean or in other units --
* A panel outcome with a panel effect: panels of five (grp).
gen double u = invnorm(uniform())
replace u = u[_n - 1] if grp == grp[_n - 1]
gen byte ypr = 0.05*z + x2 - 0.5 + 0.8*u + invnorm(uniform()) > 0
matrix b0 = (0, 0, 0, 0.5)
local re "i(grp) w(one) b(b0) probit nolog"
undo A 4 3 1 1e6
unitrow "_XTRENORM ypr x1 x2, `re'" "_XTRENORM ypr X6 x2, `re'" A
undo A 4 1 1 5e6
unitrow "_XTRENORM ypr x1 x2, `re'" "_XTRENORM ypr P x2, `re'" A
undo A 4 1 1 1e-6
unitrow "_XTRENORM ypr x1 x2, `re'" "_XTRENORM ypr Xs x2, `re'" A

* -- cox: equal analytic weights of any value, a regressor in other units --
gen double w3 = 1e-3
matrix A = I(2)
unitrow "cox T x1 x2, dead(d)" "cox T x1 x2 [aw=w3], dead(d)" A
unitrow "cox T x1 x2, dead(d)" "cox T x1 x2 [aw=w20], dead(d)" A
unitrow "cox T x1 x2, dead(d)" "cox T x1 x2 [aw=w300], dead(d)" A
undo A 2 1 1 5e6
unitrow "cox T x1 x2, dead(d)" "cox T P x2, dead(d)" A
* Analytic weights that are not equal count relative to one another: any
* common factor leaves the fit as it is.
gen double wa = 1 + x2
gen double wab = wa * 1e8
matrix A = I(2)
unitrow "cox T x1 x2 [aw=wa], dead(d)" "cox T x1 x2 [aw=wab], dead(d)" A

* -- anova: a continuous covariate of large mean --
* A covariate summed raw loses its variation to its mean; about its mean it
* keeps it, and the results are those of the raw covariate.
gen byte g4 = 1 + mod(_n, 4)
gen double ya = g4 + inc/9000
* anovarow v s: anova ya g4 v, continuous(v), v being x2 plus s, against
* the fit on x2: R-squared, the model and residual sums of squares, the
* covariate's partial SS and df, the coefficients (the constant less s
* times the covariate's) and the variances of all but the constant.
program define anovarow
    args v s
    quietly anova ya g4 x2, continuous(x2)
    matrix U_b0 = e(b)
    matrix U_V0 = e(V)
    local r20 = e(r2)
    local mss0 = e(mss)
    local rss0 = e(rss)
    local dfm0 = e(df_m)
    quietly test x2
    local ss0 = r(ss)
    local df0 = r(df)
    assert `ss0' > 0 & `ss0' < .
    quietly anova ya g4 `v', continuous(`v')
    near e(r2) `r20' 1 "`v': r2"
    near e(mss) `mss0' `mss0' "`v': mss"
    near e(rss) `rss0' `rss0' "`v': rss"
    assert e(df_m) == `dfm0'
    matrix U_b1 = e(b)
    matrix U_V1 = e(V)
    quietly test `v'
    near r(ss) `ss0' `ss0' "`v': partial SS"
    assert r(df) == `df0' & `df0' == 1
    local k = colsof(U_b0)
    assert colsof(U_b1) == `k'
    local b1 = el(U_b1, 1, 1) + `s' * el(U_b1, 1, `k')
    near `b1' el(U_b0,1,1) max(abs(el(U_b0,1,1)),sqrt(el(U_V0,1,1))) "`v': _cons"
    local i = 2
    while `i' <= `k' {
        scalar U_si = sqrt(el(U_V0,`i',`i'))
        near el(U_b1,1,`i') el(U_b0,1,`i') max(abs(el(U_b0,1,`i')),U_si) "`v': b[`i']"
        local j = 2
        while `j' <= `k' {
            near el(U_V1,`i',`j') el(U_V0,`i',`j') U_si*sqrt(el(U_V0,`j',`j')) "`v': V[`i',`j']"
            local j = `j' + 1
        }
        local i = `i' + 1
    }
end
* The unshifted fit against R on these data (written out with outsheet ya
* g4 x2 at %21.0g):
*   f <- lm(ya ~ factor(g4) + x2, d); summary(f)$r.squared
*   drop1(f)["x2", "Sum of Sq"]; coef(f)["x2"]
* and R's fits on x2 plus 1e5 (plus 1e7 R drops it as collinear):
*   f <- lm(ya ~ factor(g4) + I(x2 + 1e5), d)   # r2 .493487816905821
quietly anova ya g4 x2, continuous(x2)
near e(r2) .493487816904737 1 "R: r2"
quietly test x2
near r(ss) 176.605877933394 176.6 "R: partial SS of x2"
near _b[x2] .82737084396329 .83 "R: b of x2"
gen double xa3 = x2 + 1e3
gen double xa5 = x2 + 1e5
gen double xa7 = x2 + 1e7
anovarow xa3 1e3
anovarow xa5 1e5
anovarow xa7 1e7
* A covariate crossed with a factor that the model holds: the slopes of the
* four groups. The fit, the test of equal slopes and the one of the
* covariate are those of the fit on x2.
program define sloperow
    args v
    quietly anova ya g4 x2 g4*x2, continuous(x2)
    local r20 = e(r2)
    local mss0 = e(mss)
    local rss0 = e(rss)
    local dfm0 = e(df_m)
    quietly test g4*x2
    local ss0 = r(ss)
    local df0 = r(df)
    assert `ss0' > 0 & `ss0' < .
    quietly anova ya g4 `v' g4*`v', continuous(`v')
    near e(r2) `r20' 1 "g4*`v': r2"
    near e(mss) `mss0' `mss0' "g4*`v': mss"
    near e(rss) `rss0' `rss0' "g4*`v': rss"
    assert e(df_m) == `dfm0'
    quietly test g4*`v'
    near r(ss) `ss0' `ss0' "g4*`v': partial SS"
    assert r(df) == `df0' & `df0' == 3
end
sloperow xa5
sloperow xa7

* -- logit, probit, ologit, oprobit, mlogit, tobit and cnreg: a regressor of large mean --
* The regressor is kept and the fit reaches the maximum of the unshifted
* one: the constants (cut points) absorb 1e6 times its coefficient.
undo A 3 3 1 1e6
unitrow "logit yb x1 x2" "logit yb X6 x2" A
unitrow "probit yb x1 x2" "probit yb X6 x2" A
* A cut point is compared with the index: it moves with the shift, and
* is moved back by minus 1e6 times the coefficient.
undo A 4 3 1 -1e6
matrix A[4, 1] = -1e6
unitrow "ologit yo x1 x2" "ologit yo X6 x2" A
unitrow "oprobit yo x1 x2" "oprobit yo X6 x2" A
* mlogit: each equation's constant.
undo A 6 3 1 1e6
matrix A[6, 4] = 1e6
unitrow "mlogit yo x1 x2" "mlogit yo X6 x2" A
* tobit and cnreg: the constant, then sigma.
gen double yl = max(inc, 40000)
gen double yr = min(inc, 60000)
gen byte cr = inc > 60000
undo A 4 3 1 1e6
unitrow "tobit yl x1 x2, ll(40000)" "tobit yl X6 x2, ll(40000)" A
unitrow "cnreg yr x1 x2, censored(cr)" "cnreg yr X6 x2, censored(cr)" A
* R's glm on these data (written out with outsheet yb X6 x2, the
* coefficient of X6 is the one of x1):
*   f <- glm(yb ~ X6 + x2, family = binomial, data = d)
*   coef(f)["X6"]; logLik(f)
quietly logit yb X6 x2
near _b[X6] 0.09552495766 0.0955 "logit X6: R's glm"
near e(ll) -1754.883527 1754.9 "logit X6: R's glm ll"
* A likelihood without a maximum (yl is a function of inc, so sigma goes
* to 0) is no converged fit, whatever path the steps take: "convergence not
* achieved" (430), or, where the steps reach a Hessian no ridge keeps
* invertible, "numerical overflow" (1400).
capture tobit yl x1 x2 inc, ll(40000)
assert _rc == 430 | _rc == 1400
