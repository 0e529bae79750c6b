* A seeded sweep of designs that stress which columns a fit keeps
* (qr_sweep.files/make_qr_sweep.R): chains of columns each 1e-3 to 1e-6 from
* the span of those before, exact and proportional pairs, dummies, columns
* of one value, shifts to 1e10 of the spread and scales 1e-8 to 1e8, with and
* without a constant, [fw] and [aw]. want is R's kept set: qr(U, tol = 1e-7,
* LAPACK = FALSE) on the columns as the fit uses them (weighted, about the
* means with a constant or where the columns make one up, as they stand
* otherwise, unit length), and without a constant where the columns make one
* up, the first column set aside whose part along the constant beyond the
* kept columns' exceeds 1e-7 of its length; designs where some remainder
* lies within a factor of 10 of 1e-7 are left out. _rmcoll, regress (its
* nonzero coefficients) and logit (its posted columns, where it fits the
* whole sample) keep that set.
set memory 256m
insheet using qr_sweep.csv, comma double clear
quietly summarize design
local nd = r(max)
local bad = 0
local d = 0
while `d' < `nd' {
    local d = `d' + 1
    preserve
    quietly keep if design == `d'
    local k = k[1]
    local want = want[1]
    local xs ""
    local j = 0
    while `j' < `k' {
        local j = `j' + 1
        local xs "`xs' x`j'"
    }
    local opt = cond(cons[1], "", "noconstant")
    local wexp = cond(wt[1] == 1, "[fw=w]", cond(wt[1] == 2, "[aw=w]", ""))
    quietly _rmcoll `xs' `wexp', `opt'
    local got = trim("`r(varlist)'")
    if "`got'" != "`want'" {
        display "design `d' `opt' `wexp': _rmcoll kept `got' where `want' is expected"
        local bad = `bad' + 1
    }
    quietly regress y `xs' `wexp', `opt'
    local n = e(N)
    local got ""
    local j = 0
    while `j' < `k' {
        local j = `j' + 1
        if _b[x`j'] != 0 {
            local got "`got' x`j'"
        }
    }
    local got = trim("`got'")
    if "`got'" != "`want'" {
        display "design `d' `opt' `wexp': regress kept `got' where `want' is expected"
        local bad = `bad' + 1
    }
    capture logit yb `xs' `wexp', `opt' iterate(50)
    if _rc == 0 & e(N) == `n' {
        matrix B = e(b)
        local got : colnames B
        local got = trim(subinstr("`got'", "_cons", "", .))
        if "`got'" != "`want'" {
            display "design `d' `opt' `wexp': logit kept `got' where `want' is expected"
            local bad = `bad' + 1
        }
    }
    restore
}
display "`bad' fits of `nd' designs keep another set"
assert `bad' == 0
