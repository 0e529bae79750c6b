* An observation far out on one regressor (z 8e5, 1e6 or 3e6 where the
* others are N(0,1)) has a leverage within 1e-11 of one that is not one:
* hat keeps it, and rstandard divides by its 1 - h. A dummy of its own
* fits the observation exactly: h is one and rstandard missing.
* 1 - h is the difference of h from 1 and so carries h's rounding, a few
* 1e-16 in R as here: 1 - h[7] agrees to 1e-15 and rstandard[7], which
* divides by its square root, to 1e-4 at 1 - h of 3e-12.
* Data and reference values: leverage_far.files/make_lev.R, R 4.2,
*   m <- lm(y ~ x + z, d); 1 - hatvalues(m)[7]; rstandard(m)[c(7, 1)]
program define near
    args got want tol what abs
    local scale = cond("`abs'" != "", 1, abs(`want'))
    if !(abs(`got' - `want') <= `tol' * `scale') {
        display "`what': " %20.0g `got' " where " %20.0g `want' " is expected"
        exit 9
    }
end
insheet using lev.csv, comma double clear
* z, 1 - h[7], rstandard[7], rstandard[1]
local cases "za 4.2039038916641402e-11 -.46980137727248039 .22879869572366957"
local cases "`cases' zb 2.6904478644951269e-11 -.46980461832308229 .22879844265351221"
local cases "`cases' zc 2.989275493803234e-12 -.46981019818563197 .22879776779843583"
tokenize "`cases'"
while "`1'" != "" {
    quietly regress y x `1'
    quietly _predict double h, hat
    quietly _predict double rs, rstandard
    near 1-h[7] `2' 1e-15 "`1': 1 - h[7]" abs
    near rs[7] `3' 1e-4 "`1': rstandard[7]"
    near rs[1] `4' 1e-9 "`1': rstandard[1]"
    drop h rs
    macro shift 4
}
quietly regress y x d7
quietly _predict double h, hat
quietly _predict double rs, rstandard
assert h[7] == 1 & rs[7] == .
