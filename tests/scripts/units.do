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
* Without a constant the columns are compared at a unit diagonal: a
* regressor of small units is kept, and of two proportional ones the first.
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
