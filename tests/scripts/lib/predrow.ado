* predrow "base fit" "changed fit" "statistics" [tol [options]]: each
* statistic of _predict (with the options given) after the changed fit
* equals the base fit's in every observation, within tol (1e-6 when left
* out or empty) of the largest base value, and is missing in the same
* observations.
program define predrow
    args base changed stats tol opts
    if "`tol'" == "" {
        local tol 1e-6
    }
    quietly `base'
    local i 1
    local s : word 1 of `stats'
    while "`s'" != "" {
        capture drop U_b`i'
        quietly _predict double U_b`i', `s' `opts'
        local i = `i' + 1
        local s : word `i' of `stats'
    }
    quietly `changed'
    local i 1
    local s : word 1 of `stats'
    while "`s'" != "" {
        capture drop U_c`i'
        quietly _predict double U_c`i', `s' `opts'
        capture drop U_d
        quietly gen double U_d = abs(U_c`i' - U_b`i')
        quietly summarize U_b`i'
        scalar U_sc = max(abs(r(min)), abs(r(max)))
        quietly count if (U_b`i' == .) != (U_c`i' == .)
        if r(N) > 0 {
            display "`changed', `s': missing in " r(N) " other observations"
            exit 9
        }
        quietly summarize U_d
        if r(max) > `tol' * U_sc {
            display "`changed', `s': off by " r(max) " where the largest value is " U_sc
            exit 9
        }
        drop U_b`i' U_c`i'
        local i = `i' + 1
        local s : word `i' of `stats'
    }
    capture drop U_d
end
