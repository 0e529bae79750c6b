* inspect: saved results of the edge cases
set obs 120
gen x = _n
gen y = .
gen str3 s = "a"
gen z = cond(_n < 3, 3e10, -2.5)
quietly inspect x
assert r(N) == 120 & r(N_unique) == . & r(N_undoc) == .
quietly inspect y
assert r(N) == 0 & r(N_unique) == 0
quietly inspect s
assert r(N) == 0 & r(N_unique) == 0
* integers beyond the 32-bit range count as non-integers
quietly inspect z
assert r(N_pos) == 2 & r(N_posint) == 0 & r(N_neg) == 118 & r(N_negint) == 0 & r(N_unique) == 2
assert _result(1) == 120 & _result(7) == 2
quietly inspect x if x > 100
assert r(N) == 20
capture inspect x, detail
assert _rc == 198
