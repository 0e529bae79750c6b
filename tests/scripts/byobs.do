* _byobs: update and score statements run observation by observation
input id t x
1 1 1
1 2 2
1 3 4
2 1 10
2 2 .
2 3 30
end
sort id t
char _dta[_TStvar] t
char _dta[_TSpanel] id
* Each observation reads what the statement stored at the one before.
generate y = 0
_byobs {
    update y = cond(_n == 1, x, y[_n-1] + cond(x < ., x, 0))
}
assert y == sum(cond(x < ., x, 0))
* missval() stands in for a missing result; later statements read earlier ones.
generate z = .
generate w = .
_byobs {
    update z = 1/0, missval(5)
    u w = z + id if t > 1
} if id == 1
assert z == cond(id == 1, 5, .)
assert w == cond(id == 1 & t > 1, 6, .)
_byobs {
    update z = 1/0
} in 1/2
assert z == . in 1/2
_byobs { update z = 7 } in 1/2
assert z == 7 in 1/2
* score: coefficients by column name, _cons without a variable, L.x lagged
* within the panel, and the stand-ins for missing regressors.
matrix b = (2, 3, 1)
matrix colnames b = x L.x _cons
generate s = 0
generate s0 = 0
generate s1 = 0
matrix mv = (100, 200, 300)
_byobs {
    score s = b
    score s0 = b, missval(0)
    score s1 = b, missvec(mv)
}
assert s == cond(_n == 2, 8, cond(_n == 3, 15, .))
assert s0 == 2 * cond(x < ., x, 0) + 3 * cond(L.x < ., L.x, 0) + 1
assert s1 == 2 * cond(x < ., x, 100) + 3 * cond(L.x < ., L.x, 200) + 1
* The coefficients of the current results are found as _b.
matrix V = I(3)
matrix rownames V = x L.x _cons
matrix colnames V = x L.x _cons
estimates post b V
replace s = 0
_byobs {
    score s = _b, missval(0)
}
assert s == s0
* Errors: the group's syntax, its statements and their matrices.
capture _byobs update y = 1
assert _rc == 198
capture _byobs {
    generate q = 1
}
assert _rc == 198
capture _byobs {
    update nosuch = 1
}
assert _rc == 110
capture _byobs {
    update y = 1
} junk
assert _rc == 198
matrix two = (1, 2 \ 3, 4)
capture _byobs {
    score s = two
}
assert _rc == 503
matrix short = (1)
capture _byobs {
    score s = _b, missvec(short)
}
assert _rc == 503
* Updating a variable of the sort key keeps the key while the new values
* leave the data in order by it, and ends it before that variable otherwise.
_byobs {
    update t = t
}
local key : sortedby
assert "`key'" == "id t"
_byobs {
    update t = 4 - t
} in 1/3
local key : sortedby
assert "`key'" == "id"
* A group in a block that does not run is read past without running.
replace y = 0
if 0 {
    _byobs {
        update y = 99
    }
}
assert y == 0
