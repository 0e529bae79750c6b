* mleval, mlsum, mlvecsum and mlmatsum: a programmed likelihood
set obs 6
gen x = _n
gen double y = 1.2 in 1
replace y = 1.9 in 2
replace y = 3.4 in 3
replace y = 3.8 in 4
replace y = 5.3 in 5
replace y = 5.9 in 6
gen byte samp = 1
capture mleval xb = b
assert _rc == 304
global ML_n 1
global ML_samp samp
global ML_x1 x
global ML_fp1 1
global ML_lp1 2
* Newton steps on the normal likelihood with unit variance (H is minus
* the Hessian)
matrix b = (0, 0)
matrix colnames b = x _cons
local i 0
while `i' < 3 {
    mleval xb = b
    mlsum lnf = -0.5*(y - xb)^2
    mlvecsum lnf g = y - xb
    mlmatsum lnf H = 1
    matrix b = b + g*syminv(H)
    drop xb
    local i = `i' + 1
}
* the least-squares fit, from R: lm(y ~ x) with x = 1:6,
* y = c(1.2, 1.9, 3.4, 3.8, 5.3, 5.9): 0.974285714285715 x + 0.173333333333332
assert abs(b[1,1] - 0.974285714285715) < 1e-12
assert abs(b[1,2] - 0.173333333333332) < 1e-12
mleval xb = b
mlsum lnf = -0.5*(y - xb)^2
* sum of squared residuals from R: 0.296761904761905
assert abs(lnf + 0.296761904761905/2) < 1e-12
matrix V = syminv(H)
estimates post b V, dof(4)
matrix mlout
assert _b[x] > .974 & _b[x] < .975
drop xb

* mleval: equations, scalars, offsets and exposures
capture mleval xb = b, eq(2)
assert _rc == 198
capture mleval xb = nosuch
assert _rc == 111
matrix b = (1, 2, 3)
matrix colnames b = x _cons _cons
global ML_n 2
global ML_fp2 3
global ML_lp2 3
global ML_ip2 1
mleval eqval = b, eq(2) scalar
assert eqval == 3
capture mleval eqval = b, scalar
assert _rc == 198
gen e = _n - 1
global ML_xe1 e
mleval xb = b
assert xb == . in 1
assert abs(xb - (x + 2 + ln(e))) < 1e-12 in 2/6
drop xb
global ML_xe1
global ML_xo2 e
capture mleval eqval = b, eq(2) scalar
assert _rc == 198
replace samp = 0 in 6
mleval xb = b, eq(2)
assert xb == 3 + e in 1/5
assert xb == . in 6

* mlsum: missing values, weights and the whole-sample rule
replace y = . in 2
scalar t = 5
mlsum t = y
assert t == .
replace y = 2 in 2
gen w = 2
global ML_w w
mlsum t = 1
assert t == 10
mlsum t = 1, noweight
assert t == 5
mlsum t = 1 if x < 3
assert t == 4
global ML_wtyp aweight
capture mlsum t = 1 if x < 3
assert _rc == 499
mlsum t = 1 if x < 3, noweight
assert t == 2
global ML_wtyp
global ML_w

* mlvecsum and mlmatsum: skipped observations, two equations
global ML_x2 e
scalar t = 1
replace x = . in 1
mlvecsum t g = 1
assert t == .
assert g[1,1] == 2+3+4+5 & g[1,2] == 4
scalar t = 1
mlvecsum t g = 1 if _n > 1
assert t == 1
mlmatsum t M = 1 if _n > 1, eq(1,2)
assert rowsof(M) == 2 & colsof(M) == 2
assert M[1,1] == 2*1+3*2+4*3+5*4 & M[2,2] == 4 & M[2,1] == 1+2+3+4
assert rownumb(M, "_cons") == 2 & colnumb(M, "e") == 1
mlmatsum t M = 1 if _n > 1
assert M[1,2] == M[2,1] & M[1,1] == 4+9+16+25
capture mlvecsum t g = 1, eq(3)
assert _rc == 198
global ML_x2
global ML_xc2 1
capture mlvecsum t g = 1, eq(2)
assert _rc == 102
