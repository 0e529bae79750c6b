* srow "base fit" "changed fit" A [llshift [skip]]: unitrow (tests/scripts/
* lib) that also compares F, r2, r2_a and r2_p, and leaves out of the
* variance the rows and columns listed in skip: after a shift, an
* intercept's posted variance holds the shift's square times a slope's and
* keeps it only to that size times 1e-16, so it is no measure of the fit.
* A undoes the change: b = b_changed * A', V = A * V_changed * A'. The log
* likelihood of the changed fit plus llshift (an expression without blanks,
* read after the changed fit, so e(N) is its N) equals the base one; an
* llshift of "." leaves the log likelihood out. A dependent variable times f
* of a continuous density shifts it by N*ln(f).
program define srow
    args base changed A llshift skip
    if "`llshift'" == "" {
        local llshift 0
    }
    quietly `base'
    matrix U_b0 = e(b)
    matrix U_V0 = e(V)
    scalar U_ll0 = e(ll)
    scalar U_chi0 = e(chi2)
    scalar U_df0 = e(df_m)
    scalar U_F0 = e(F)
    scalar U_r20 = e(r2)
    scalar U_rp0 = e(r2_p)
    scalar U_ra0 = e(r2_a)
    quietly `changed'
    near e(F) U_F0 max(1,abs(U_F0)) "`changed': F"
    near e(r2) U_r20 1 "`changed': r2"
    near e(r2_a) U_ra0 1 "`changed': r2_a"
    near e(r2_p) U_rp0 1 "`changed': r2_p"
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
            local sk 0
            local q : word 1 of `skip'
            local m 1
            while "`q'" != "" {
                if `q' == `i' | `q' == `j' {
                    local sk 1
                }
                local m = `m' + 1
                local q : word `m' of `skip'
            }
            if !`sk' {
                near el(U_V1,`i',`j') el(U_V0,`i',`j') U_si*sqrt(el(U_V0,`j',`j')) "`changed': V[`i',`j']"
            }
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
