* Fits under by: each group fits its own observations, and a command that
* tells a fit from a replay by its varlist does so alike in every group
set obs 16
gen g = 1 + (_n > 8)
gen x = mod(_n * 7, 11)
gen z = mod(_n * 5, 13)
gen y = 2 * x - z + mod(_n, 3)
replace y = 40 - x + 3 * z + mod(_n, 4) if g == 2
gen b = mod(_n, 2)
replace b = 1 - b in 3/4
replace b = 1 - b in 11/12
sort g

* regress: the last group's results are its own fit, not the first group's
quietly by g: regress y x z
scalar bx = _b[x]
scalar n = e(N)
quietly regress y x z if g == 2
assert reldif(bx, _b[x]) < 1e-12 & n == e(N)

* _qreg
quietly by g: _qreg y x
scalar bx = _b[x]
quietly _qreg y x if g == 2
assert reldif(bx, _b[x]) < 1e-10 & r(N) == 8

* logit, through the shared maximum-likelihood option reader
quietly by g: logit b x
scalar bx = _b[x]
quietly logit b x if g == 2
assert reldif(bx, _b[x]) < 1e-10

* factor
quietly by g: factor x y z, factors(1)
scalar n = r(N)
scalar ev = r(lambda1)
quietly factor x y z if g == 2, factors(1)
assert n == r(N) & reldif(ev, r(lambda1)) < 1e-12

* a replay is refused under by in the first group already
capture by g: regress
assert _rc == 190
capture by g: logit
assert _rc == 190
capture by g: factor
assert _rc == 190

* weights: a weight written without a kind takes the command's default in
* every group, and sampling weights are fitted alike in every group
gen w = 1 + mod(_n, 3)
gen t = 1 + mod(_n * 3, 7)
gen d = mod(_n, 4) > 0
quietly by g: cox t x [w=w], dead(d)
scalar n = e(N)
scalar bx = _b[x]
quietly cox t x [fw=w] if g == 2, dead(d)
assert n == e(N) & reldif(bx, _b[x]) < 1e-12
quietly by g: logit b x [pw=w]
scalar bx = _b[x]
scalar se = _se[x]
quietly logit b x [pw=w] if g == 2
assert reldif(bx, _b[x]) < 1e-10 & reldif(se, _se[x]) < 1e-10

* the robust variance of a later group is that of the same fit alone, for a
* weight written without a kind as for any other
quietly cox t x [w=w] if g == 2, dead(d) robust
mat V1 = e(V)
quietly by g: cox t x [w=w], dead(d) robust
mat V2 = e(V)
assert mreldif(V1, V2) < 1e-12
quietly logit b x [w=w] if g == 2, robust
mat V1 = e(V)
quietly by g: logit b x [w=w], robust
mat V2 = e(V)
assert mreldif(V1, V2) < 1e-12
