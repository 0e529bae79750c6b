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
