* mlogit refuses a constraint that the constraints before it determine, as
* the rank decision judges the rows scaled to unit length: rows
* ([2]x, [3]x, [2]_cons) of (1, -1, 0) and (1, -1, e). R's
* qr(t(U), tol = 1e-7)$rank on the unit rows: 1 for e = 1e-8 (remainder
* 7e-9), 2 for e = 1e-6 (remainder 7e-7).
set obs 60
gen y = 1 + mod(_n, 3)
gen x = mod(_n * 7, 11) / 3
constraint define 1 [2]x = [3]x
constraint define 2 [2]x - [3]x + 0.00000001*[2]_cons = 0
constraint define 3 [2]x - [3]x + 0.000001*[2]_cons = 0
capture mlogit y x, constraints(1 2)
assert _rc == 412
quietly mlogit y x, constraints(1 3)
assert [2]_b[x] == [3]_b[x] & [2]_b[_cons] == 0
