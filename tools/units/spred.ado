* spred: predrow (tests/scripts/lib) for one statistic that the base fit
* offers (else nothing), "pr" standing for _predict's default.
* predrow "base fit" "changed fit" "statistics" [tol [options]]: each
* statistic of _predict (with the options given) after the changed fit
* equals the base fit's in every observation, within tol (1e-6 when left
* out or empty) of the largest base value, and is missing in the same
* observations.
program define spred
    args base changed stats tol opts
    if "`tol'" == "" {
        local tol 1e-6
    }
    quietly `base'
    local i 1
    local o `stats'
    if "`stats'" == "pr" {
        local o
    }
    capture drop U_t
    capture _predict double U_t, `o' `opts'
    if _rc {
        exit
    }
    drop U_t
    local s : word 1 of `stats'
    while "`s'" != "" {
        capture drop U_b`i'
        local o `s'
        if "`s'" == "pr" {
            local o
        }
        quietly _predict double U_b`i', `o' `opts'
        local i = `i' + 1
        local s : word `i' of `stats'
    }
    quietly `changed'
    local i 1
    local s : word 1 of `stats'
    while "`s'" != "" {
        capture drop U_c`i'
        local o `s'
        if "`s'" == "pr" {
            local o
        }
        quietly _predict double U_c`i', `o' `opts'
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
