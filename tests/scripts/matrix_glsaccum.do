* matrix glsaccum: options, sort order, weighting matrices and limits
set obs 4
gen g = cond(_n <= 2, 1, 2)
gen r = _n - 2*(g - 1)
gen x = _n
gen str1 s = "W"
gen str9 s9 = "W"
matrix W = (2, 1 \ 1, 3)
matrix Q = (1, 2 \ 3, 4)
* the group variable must lead the sort order
capture noisily matrix glsaccum A = x, group(g) glsmat(W) row(r)
assert _rc == 5
sort g
capture noisily matrix glsaccum A = x, glsmat(W) row(r)
assert _rc == 100
capture noisily matrix glsaccum A = x, group(g) row(r)
assert _rc == 100
capture noisily matrix glsaccum A = x, group(g) glsmat(W)
assert _rc == 100
capture noisily matrix glsaccum A = x, group(g) glsmat(Z) row(r)
assert _rc == 111
capture noisily matrix glsaccum A = x, group(g) glsmat(Q) row(r)
assert _rc == 505
capture matrix glsaccum A = x, group(g) glsmat(s9) row(r)
assert _rc == 198
* groups (1, 2) and (3, 4) in rows 1 and 2 of W: x'Wx = 18 + 90
matrix glsa A = x, gr(g) gl(s) ro(r)
assert A[1,1] == 108 & A[2,1] == 36 & A[2,2] == 14
assert r(N) == 4
* row values 3 and 4 lie beyond W and take its last row
matrix glsaccum A = x, group(g) glsmat(W) row(x) nocons
assert A[1,1] == 18 + 3*(3 + 4)^2
set matsize 10
capture noisily matrix glsaccum A = x x x x x x x x x x, group(g) glsmat(W) row(r)
assert _rc == 908
