* stdprow "base fit" "shifted fit" [tol]: the mean of stdp over the data
* equals the base fit's within tol (1e-6 when left out), relative.
program define stdprow
    args base changed tol
    if "`tol'" == "" {
        local tol 1e-6
    }
    quietly `base'
    capture drop U_sp
    quietly _predict double U_sp, stdp
    quietly summarize U_sp
    scalar U_m0 = r(mean)
    quietly `changed'
    capture drop U_sp
    quietly _predict double U_sp, stdp
    quietly summarize U_sp
    assert r(N) == _N
    near r(mean) U_m0 U_m0*`tol'/1e-6 "`changed': mean of stdp"
end
