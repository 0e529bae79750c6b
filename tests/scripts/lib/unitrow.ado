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
