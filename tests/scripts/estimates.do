* estimates: posting, e() results, hold and unhold, coefficient references
set obs 3
matrix b = (1, 2)
matrix colnames b = x1 _cons
matrix V = (1, 0 \ 0, 4)
matrix rownames V = x1 _cons
matrix colnames V = x1 _cons
estimates post b V, obs(12.7) dof(30)
assert e(N) == 12 & e(df_r) == 30
* b and V are moved, not copied
capture matrix list b
assert _rc == 111
capture matrix list V
assert _rc == 111
matrix c = e(b)
assert c[1,2] == 2 & colsof(c) == 2
assert _b[x1] == 1 & _coef[_cons] == 2 & _se[_cons] == 2 & _b[x] == 1
assert [#1]_b[x1] == 1 & _b[#1:_cons] == 2
* references that do not resolve
capture display _b[x9]
assert _rc == 111
capture display [#2]_b[x1]
assert _rc == 303
capture display _b[x1
assert _rc == 132

* checks of post: shapes, names, symmetry, correlation slack
matrix b = (1, 2)
matrix V = (1, 0 \ 0, 4)
matrix colnames b = a b
capture estimates post b V
assert _rc == 507
matrix colnames V = a b
matrix rownames V = a b
matrix W = (1, 0, 0 \ 0, 1, 0 \ 0, 0, 1)
capture estimates post b W
assert _rc == 503
matrix W = (1, 1 \ 0, 1)
matrix colnames W = a b
matrix rownames W = a b
capture estimates post b W
assert _rc == 505
* a correlation of 1 + 5e-11 is taken as 1; 1 + 1e-9 is refused
matrix W = (1, 1.000000001 \ 1.000000001, 1)
matrix colnames W = a b
matrix rownames W = a b
capture estimates post b W
assert _rc == 506
matrix W = (1, 1.00000000005 \ 1.00000000005, 1)
matrix colnames W = a b
matrix rownames W = a b
estimates post b W
matrix C = e(V)
assert C[1,2] == 1
* failed posts leave the user's matrices alone
matrix b = (1, 2)
matrix V = (1, 0 \ 0, -1)
capture estimates post b V
assert _rc == 503 | _rc == 506 | _rc == 507
assert b[1,2] == 2

* equations: kind 19 and the outcome names
matrix b = (1, 2, 3, 4)
matrix colnames b = eq1:x1 eq1:_cons eq2:x1 eq2:_cons
matrix V = I(4)
matrix rownames V = eq1:x1 eq1:_cons eq2:x1 eq2:_cons
matrix colnames V = eq1:x1 eq1:_cons eq2:x1 eq2:_cons
estimates post b V
assert _b[eq2:x1] == 3 & [eq1]_b[_cons] == 2 & [eq2]_se[x1] == 1 & [#2]_b[_cons] == 4
capture display _b[eq3:x1]
assert _rc == 111
capture display [eq2]_b[eq1:x1]
assert _rc == 198

* esample(): a 0/1 variable becomes e(sample); other values are refused
gen byte s = _n != 2
gen t = 5
* the matrices are checked first: a name conflict or a V that is not
* symmetric is reported as such whatever esample() names
matrix b = (1, 2)
matrix colnames b = a b
matrix V = (1, 0 \ 0, 4)
capture estimates post b V, esample(t)
assert _rc == 507
matrix V = (1, 1 \ 0, 1)
matrix colnames V = a b
matrix rownames V = a b
capture estimates post b V, esample(t)
assert _rc == 505
capture estimates post b V, esample(nosuch)
assert _rc == 505
matrix b = (1)
matrix V = (1)
matrix rownames V = c1
capture estimates post b V, esample(t)
assert _rc == 471
estimates post b V, esample(s)
capture confirm variable s
assert _rc == 111
assert e(sample) == (_n != 2)

* hold and unhold move the results aside and back
estimates hold first
assert "`e(N)'" == "" & e(sample) == 0
confirm variable first
capture estimates hold again
assert _rc == 301
matrix b = (5)
matrix V = (2)
matrix rownames V = c1
estimates post b V
assert _b[c1] == 5
capture estimates hold first
assert _rc == 110
capture estimates hold t
assert _rc == 110
estimates unhold first
assert e(sample) == (_n != 2)
capture confirm variable first
assert _rc == 111
capture estimates unhold first
assert _rc == 111

* ten holds work, the eleventh gives 1000; drop _all frees them
matrix b = (1)
matrix V = (1)
matrix rownames V = c1
local i = 1
while `i' <= 10 {
    gen byte m = 1
    estimates post b V, obs(`i') esample(m)
    matrix b = (1)
    matrix V = (1)
    matrix rownames V = c1
    estimates hold h`i'
    local i = `i' + 1
}
estimates post b V
capture estimates hold h11
assert _rc == 1000
estimates unhold h3
assert e(N) == 3
estimates drop h1 h2
capture estimates drop h1
assert _rc == 198
* the hold's own marker goes with it; a user's variable of that name stays
drop h5
gen h5 = 7
estimates drop _all
capture estimates unhold h4
assert _rc == 111
capture confirm variable h4
assert _rc == 111
confirm variable h5
assert h5 == 7
capture estimates dir extra
assert _rc == 198

* clear drops e(sample); e-class subcommands outside an e-class program
estimates clear
assert e(sample) == 0
capture estimates scalar x = 1
assert _rc == 152
capture estimates repost b = b
assert _rc == 152
capture estimates frobnicate
assert _rc == 198
capture estimates display
assert _rc == 301

* inside an e-class program: local, scalar, matrix and repost
program define myest, eclass
    matrix b = (1, 2)
    matrix colnames b = x1 _cons
    matrix V = (1, 0 \ 0, 4)
    matrix rownames V = x1 _cons
    matrix colnames V = x1 _cons
    estimates post b V, depname(y) obs(20)
    estimates local cmd myest
    estimates scalar ll = -3 * 2
    matrix M = (7, 8)
    estimates matrix M M
    matrix nb = (5, 6)
    matrix colnames nb = z1 _cons
    matrix nv = (9, 0 \ 0, 16)
    estimates repost b = nb, rename
    matrix nv = (9, 1 \ 0, 16)
    capture estimates repost V = nv, esample(t)
    assert _rc == 505
    matrix nv = (9, 0 \ 0, 16)
    estimates repost V = nv
end
myest
assert "`e(cmd)'" == "myest" & e(ll) == -6 & e(N) == 20
matrix m = e(M)
assert m[1,2] == 8
assert _b[z1] == 5 & _se[z1] == 3 & _se[_cons] == 4
capture display _b[x1]
assert _rc == 111
program define badrep, eclass
    matrix nb = (5, 6, 7)
    estimates repost b = nb
end
capture badrep
assert _rc == 503
program define badrep2, eclass
    matrix nv = (1, 2 \ 3, 4)
    estimates repost V = nv
end
capture badrep2
assert _rc == 505
program define badrep3, eclass
    matrix nb = (5, 6)
    estimates repost b = nb, b = nb
end
capture badrep3
assert _rc == 198
* noclear keeps e() scalars and macros and takes the current e(N)
matrix b = (3)
matrix V = (1)
matrix rownames V = c1
estimates post b V, noclear
assert e(N) == 20 & "`e(cmd)'" == "myest" & _b[c1] == 3
* the S_E_ macros travel with a held set
global S_E_cmd myest
estimates hold keep
assert "$S_E_cmd" == "" & "`e(cmd)'" == ""
estimates unhold keep
assert "$S_E_cmd" == "myest" & "`e(cmd)'" == "myest" & e(N) == 20
discard
assert "$S_E_cmd" == "" & "`e(cmd)'" == ""
