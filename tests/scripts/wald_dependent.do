* test drops a constraint only when the constraint rows themselves are
* dependent, judged on the rows scaled to unit length: 19 rows s_i x_i = 0
* (s_i from 1e-3 to 1e3), and a 20th row, the sum of c_i x_i (c_i from 1e-3
* to 1e3) plus d x20, whose remainder after the others is d over its length
* (about 1425). V is the identity and b_i = i/10, so with all 20 rows the
* statistic is the sum of b_i^2 over x1..x20, 28.7, and with the 20th row
* dropped that over x1..x19, 24.7.
set obs 1
local names
matrix b = J(1, 21, 1)
local i 1
while `i' <= 20 {
    local names `names' x`i'
    gen x`i' = 1
    matrix b[1, `i'] = `i'/10
    local i = `i' + 1
}
matrix colnames b = `names' _cons
matrix V = I(21)
matrix rownames V = `names' _cons
matrix colnames V = `names' _cons
estimates post b V

* wald20 d df chi2: the 20th row with d, the df R's qr(t(L), tol = 1e-7)
* finds on the unit-scaled rows (wald_dependent.files/rank.R) and the
* statistic.
program define wald20
    args d df chi2
    quietly {
        local row
        local opt
        local i 1
        while `i' <= 19 {
            local s = 10^(mod(`i', 7) - 3)
            test `s'*x`i' = 0 `opt'
            local opt , accumulate
            local c = 10^(3 - mod(`i', 7))
            local row `row' `c'*x`i' +
            local i = `i' + 1
        }
        test `row' `d'*x20 = 0, accumulate
    }
    if r(df) != `df' | abs(r(chi2) - `chi2') > 1e-9 * `chi2' {
        display "d = `d': df " r(df) ", chi2 " %20.0g r(chi2) " where `df' and `chi2' are expected"
        exit 9
    }
end

* remainder 7.0e-8 of the row's length: dependent (rank 19)
wald20 0.0001 19 24.7
* 2.1e-7: independent (rank 20)
wald20 0.0003 20 28.7
* 2.8e-7: independent (rank 20); the statistic on rows this near one
* another keeps its digits
wald20 0.0004 20 28.7
* 1.1e-6: independent (rank 20)
wald20 0.002 20 28.7
