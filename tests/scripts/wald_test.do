* test: Wald tests of linear hypotheses after posted results
capture test x1
check _rc == 301
set obs 3
gen x1 = 1
gen x2 = 2
matrix b = (1, 2)
matrix colnames b = x1 _cons
matrix V = (1, 0 \ 0, 4)
matrix rownames V = x1 _cons
matrix colnames V = x1 _cons
estimates post b V
capture test
assert _rc == 302
test x1
assert r(df) == 1 & r(chi2) == 1 & abs(r(p) - .31731051) < 1e-7
test x1 = _cons
* accumulate tests both rows together
test _cons, accumulate
assert r(df) == 2 & abs(r(chi2) - 2) < 1e-12
* accumulate alone re-tests the rows kept; the parser refuses an in-range
test x1
test, accumulate
assert r(df) == 1 & r(chi2) == 1
capture noisily test x1 in 1/2
assert _rc == 101
capture test in 1/2
assert _rc == 101
* an all-zero row is dropped and the results are missing
test x1 == x1
assert r(df) == 0 & r(chi2) == . & r(p) == .
test 2*x1 + _cons/2 = 3
assert abs(r(chi2) - 0) < 1e-12
capture test x1*_cons = 0
assert _rc == 131
capture test x1/_cons = 0
assert _rc == 131
test x1, notest
assert r(df) == .
test _b[x1] = 1, acc
assert r(df) == 1
capture test x9
assert _rc == 111
capture test x1, bogus
assert _rc == 198
matrix b = (1, 2, 3)
matrix colnames b = x1 x2 _cons
matrix V = (1, .5, 0 \ .5, 2, 0 \ 0, 0, 4)
matrix rownames V = x1 x2 _cons
matrix colnames V = x1 x2 _cons
estimates post b V, dof(60)
test x1 x2
* b'inv(V)b / 2 over the first two coefficients: 4 / 1.75 / 2
assert r(df) == 2 & r(df_r) == 60 & abs(r(F) - 8/7) < 1e-12
test x1 + 2*x2 = 3
capture test x
assert _rc == 111
* equations of posted results
matrix b = (1, 2, 3, 4)
matrix colnames b = y1:x1 y1:_cons y2:x1 y2:_cons
matrix V = I(4)
matrix rownames V = y1:x1 y1:_cons y2:x1 y2:_cons
matrix colnames V = y1:x1 y1:_cons y2:x1 y2:_cons
estimates post b V
test x1
assert r(df) == 2 & abs(r(chi2) - 10) < 1e-12
test [y2]
assert r(df) == 1 & abs(r(chi2) - 9) < 1e-12
test [y1=y2]
assert abs(r(chi2) - 2) < 1e-12
test [y1=y2]: _cons
assert abs(r(chi2) - 2) < 1e-12
test [y1]x1 = [y2]x1 - 2
assert abs(r(chi2) - 0) < 1e-12
capture test [y3]
assert _rc == 303
