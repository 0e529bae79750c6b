* Fits do not depend on the units of the data. Each row fits a model on
* unit-scale data, fits it again after a change of units (the dependent
* variable or a regressor times a factor, a regressor plus a constant,
* equal weights of any value), undoes the change, and compares:
* coefficients and standard errors to 1e-6 relative, log likelihoods
* shifted as the units say, the same model test and the same variables
* dropped.

* The data: incomes, a binary outcome, three ordered and unordered
* outcomes, survival times and matched groups.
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

* near a b s what: a equals b within 1e-6 of s, the scale of b; missing
* equals only missing. a, b and s are expressions without blanks.
program define near
    args a b s what
    if `b' == . {
        if `a' != . {
            display "`what': " `a' " where . is expected"
            exit 9
        }
        exit
    }
    if abs(`a' - `b') > 1e-6 * `s' | `a' == . {
        display "`what': " `a' " where " `b' " is expected"
        exit 9
    }
end

* unitrow "base fit" "changed fit" A [llshift]
* A undoes the change: b = b_changed * A', V = A * V_changed * A'. The log
* likelihood of the changed fit plus llshift (an expression without blanks,
* read after the changed fit, so e(N) is its N) equals the base one; an
* llshift of "." leaves the log likelihood out. A dependent variable times f
* of a continuous density shifts it by N*ln(f).
program define unitrow
    args base changed A llshift
    if "`llshift'" == "" {
        local llshift 0
    }
    quietly `base'
    matrix U_b0 = e(b)
    matrix U_V0 = e(V)
    scalar U_ll0 = e(ll)
    scalar U_chi0 = e(chi2)
    scalar U_df0 = e(df_m)
    quietly `changed'
    matrix U_b1 = e(b) * `A''
    matrix U_V1 = `A' * e(V) * `A''
    scalar U_ll1 = e(ll) + (`llshift')
    scalar U_chi1 = e(chi2)
    scalar U_df1 = e(df_m)
    local k = colsof(U_b0)
    if colsof(U_b1) != `k' {
        display "`changed': " colsof(U_b1) " coefficients for `k'"
        exit 9
    }
    local i = 1
    while `i' <= `k' {
        scalar U_si = sqrt(el(U_V0,`i',`i'))
        near el(U_b1,1,`i') el(U_b0,1,`i') max(abs(el(U_b0,1,`i')),U_si) "`changed': b[`i']"
        local j = 1
        while `j' <= `k' {
            near el(U_V1,`i',`j') el(U_V0,`i',`j') U_si*sqrt(el(U_V0,`j',`j')) "`changed': V[`i',`j']"
            local j = `j' + 1
        }
        local i = `i' + 1
    }
    if "`llshift'" != "." {
        near U_ll1 U_ll0 max(1,abs(U_ll0)) "`changed': ll"
    }
    near U_chi1 U_chi0 max(1,abs(U_chi0)) "`changed': chi2"
    if U_df1 != U_df0 {
        display "`changed': df_m " U_df1 " for " U_df0
        exit 9
    }
end

* A k x k identity with one element set: "undo name k row col value".
program define undo
    args name k r c v
    matrix `name' = I(`k')
    matrix `name'[`r', `c'] = `v'
end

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
* A regressor times 5e6, 1e8 and 1e-6.
gen double X8 = x1 * 1e8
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
