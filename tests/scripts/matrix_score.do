* matrix score: linear combinations named by a coefficient vector
set obs 4
gen x1 = _n
gen x2 = 10*_n
replace x1 = . in 3
matrix b = (1, 2, 3)
matrix colnames b = x1 x2 _cons
matrix score z = b
assert z == x1 + 2*x2 + 3 if _n != 3
assert z == . in 3
* missval() stands in for a missing value; outside the if-condition: missing
matrix score double z2 = b if _n > 1, missval(0)
assert z2 == . in 1
assert z2 == 2*x2 + 3 in 3
* replace keeps the observations outside the sample
replace z = -1
matrix score z = b in 1/2, replace
assert z == x1 + 2*x2 + 3 in 1/2
assert z == -1 in 3/4
capture matrix score double z = b, replace
assert _rc == 101
capture matrix score newz = b, replace
assert _rc == 110
capture matrix score z = b
assert _rc == 110
* equations: the first by default, or by name
matrix b = (1, 2, 3, 4)
matrix colnames b = a:x1 a:_cons b:x2 b:_cons
matrix score w = b, eq(b)
assert w == 3*x2 + 4
matrix score w1 = b
assert w1 == x1 + 2 if _n != 3
matrix score w2 = b, eq(#2)
assert w2 == w
capture matrix score w3 = b, eq(c)
assert _rc == 111
matrix c = (1, 2 \ 3, 4)
capture matrix score w4 = c
assert _rc == 503
matrix colnames b = a:x1 a:_cons b:nosuch b:_cons
capture matrix score w5 = b, eq(b)
assert _rc == 111
