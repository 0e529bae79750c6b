* The recorded sort key names each variable once and is always true of the
* data: a command that adds or changes observations keeps as much of the
* key as the data are still in order by, and no more.

* A variable named again adds nothing to the order: it is recorded once,
* and the file written reads back with that key.
set obs 3
generate x = 4 - _n
generate y = 0
generate x2 = _n
sort x y x
local k : sortedby
check "`k'" == "x y"
save f, replace
use f, clear
local k : sortedby
check "`k'" == "x y"
assert x == _n
sort x x*
local k : sortedby
check "`k'" == "x x2"
sort x x
local k : sortedby
check "`k'" == "x"
* by takes a variable named again as sort does
quietly by x x: assert _N == 1
save f, replace
use f, clear
local k : sortedby
check "`k'" == "x"
* preserve and restore with that key bring the data back
preserve
replace y = 5
restore
assert y == 0 & x == _n
local k : sortedby
check "`k'" == "x"

* set obs: missing numbers sort last, empty strings first.
drop _all
set obs 3
generate str1 s = string(_n)
sort s
set obs 4
local k : sortedby
check "`k'" == ""
keyok
save so_m, replace
drop _all
set obs 4
generate str1 s = cond(_n == 1, "", string(_n - 1))
sort s
save so_u, replace
use so_m, clear
capture merge s using so_u
check _rc == 5
sort s
merge s using so_u
check _N == 4
assert _merge == 3

drop _all
set obs 3
generate x = cond(_n == 3, ., _n)
generate str1 s = "a"
sort x s
local k : sortedby
check "`k'" == "x s"
* the new row ties with the last on x and comes first by s
set obs 4
local k : sortedby
check "`k'" == "x"
drop in 3
keyok
sort x s
set obs 5
local k : sortedby
check "`k'" == "x s"
keyok

* replace: the key stays while the new values keep the order.
drop _all
set obs 4
generate x = _n
generate y = 1
sort x y
replace y = 2 in 4
replace x = 10 in 4
local k : sortedby
check "`k'" == "x y"
replace x = 0 in 4
local k : sortedby
check "`k'" == ""
sort y x
replace x = 5 in 1
local k : sortedby
check "`k'" == "y"
keyok

* input, append and expand add observations after the others.
drop _all
input x
1
2
end
sort x
input
3
end
local k : sortedby
check "`k'" == "x"
save ap, replace
append using ap
local k : sortedby
check "`k'" == ""
keyok
drop _all
set obs 2
generate x = 9
sort x
append using ap
local k : sortedby
check "`k'" == ""
keyok
sort x
expand 2
local k : sortedby
check "`k'" == ""
keyok
drop _all
set obs 2
generate x = 1
sort x
expand 3
local k : sortedby
check "`k'" == "x"
check _N == 6

* merge: master observations keep their values; using-only ones follow.
drop _all
set obs 4
generate id = _n
sort id
save mu, replace
drop in 4
generate w = 1
merge id using mu
local k : sortedby
check "`k'" == "id"
keyok
drop _merge
replace id = id + 1
local k : sortedby
check "`k'" == "id"
merge id using mu
local k : sortedby
check "`k'" == ""
keyok

* markout on a marker the data are sorted by
drop _all
set obs 3
generate byte t = 1
generate y = cond(_n == 3, ., 1)
sort t
markout t y
local k : sortedby
check "`k'" == ""
keyok

* merge takes a key variable named again as sort and by do
drop _all
set obs 3
generate id = _n
generate u = 10 * _n
sort id
save mk, replace
drop u
generate w = _n
merge id id using mk
check _N == 3
assert _merge == 3 & u == 10 * id
local k : sortedby
check "`k'" == "id"
