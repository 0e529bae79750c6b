* wtrow "base fit" "weighted fit" w: the fit with equal importance
* weights w is the base fit with its likelihood times w. Its coefficients
* equal the base ones; its variance times w, its log likelihood and model
* test over w, the base ones; its model test has the same degrees of
* freedom.
program define wtrow
    args base changed w
    quietly `base'
    matrix U_b0 = e(b)
    matrix U_V0 = e(V)
    scalar U_ll0 = e(ll)
    scalar U_chi0 = e(chi2)
    scalar U_df0 = e(df_m)
    quietly `changed'
    matrix U_b1 = e(b)
    matrix U_V1 = e(V) * (`w')
    scalar U_ll1 = e(ll) / (`w')
    scalar U_chi1 = e(chi2) / (`w')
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
    near U_ll1 U_ll0 max(1,abs(U_ll0)) "`changed': ll"
    near U_chi1 U_chi0 max(1,abs(U_chi0)) "`changed': chi2"
    if e(df_m) != U_df0 {
        display "`changed': df_m " e(df_m) " for " U_df0
        exit 9
    }
end
