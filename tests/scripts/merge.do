* merge and append: the walk over sorted keys, _merge codes, update and
* replace, widening, and refusals that leave the data in memory as they were
program define mkfile
    * mkfile name: the dataset in memory, sorted by its first variable,
    * saved as name.dta and cleared
    save `1', replace
    drop _all
end

* --- the files
set obs 3
generate id = _n
generate x = 10 * _n
save m3, replace
drop _all
set obs 5
generate id = _n
generate y = 100 * _n
generate str3 s = "u" + string(_n)
sort id
save u5, replace
drop _all

* --- one-to-one: 3 master and 5 using observations
use m3, clear
merge using u5
assert _N == 5
assert _merge == cond(_n <= 3, 3, 2)
assert id == _n & y == 100 * _n & s == "u" + string(_n)
assert x == cond(_n <= 3, 10 * _n, .)
describe
assert r(changed) == 1
use m3, clear
merge using u5, nokeep
assert _N == 3 & _merge == 3
* _merge() names the variable, which must be new
use m3, clear
merge using u5, _m(how)
assert how[4] == 2
capture merge using u5, _merge(x)
assert _rc == 110

* --- match merge: a repeated using key adds a copy of the master observation
drop _all
input id a
1 1
2 2
3 3
end
sort id
save mk, replace
drop _all
input id b
1 10
1 11
3 30
4 40
end
sort id
save uk, replace
use mk, clear
sort id
merge id using uk
sort id b
assert _N == 5
assert id[1] == 1 & a[1] == 1 & b[1] == 10 & _merge[1] == 3
assert id[2] == 1 & a[2] == 1 & b[2] == 11 & _merge[2] == 3
assert id[3] == 2 & a[3] == 2 & b[3] == . & _merge[3] == 1
assert id[4] == 3 & b[4] == 30 & _merge[4] == 3
assert id[5] == 4 & a[5] == . & b[5] == 40 & _merge[5] == 2
* nokeep drops the using-only record but keeps the copy
use mk, clear
sort id
merge id using uk, nokeep
assert _N == 4
count if _merge == 2
assert r(N) == 0

* --- three master observations share a key present once in the using file
drop _all
input id a
1 1
1 2
1 3
2 4
end
sort id
save m3k, replace
drop _all
input id b
1 7
3 9
end
sort id
save u1k, replace
use m3k, clear
sort id
merge id using u1k
assert _N == 5
assert b == 7 & _merge == 3 in 1/3
assert _merge[4] == 1 & _merge[5] == 2

* --- update and replace
drop _all
input id v str4 t
1 .  ""
2 5  "aa"
3 6  "bb"
end
sort id
save mu, replace
drop _all
input id v str4 t
1 9 "zz"
2 7 "aa"
3 . ""
end
sort id
label variable v "from using"
save uu, replace
use mu, clear
sort id
merge id using uu
local t : variable label v
assert "`t'" == ""
use mu, clear
sort id
merge id using uu, update
local t : variable label v
assert "`t'" == "from using"
assert v[1] == 9 & t[1] == "zz" & _merge[1] == 4
assert v[2] == 5 & _merge[2] == 5
assert v[3] == 6 & t[3] == "bb" & _merge[3] == 3
use mu, clear
sort id
merge id using uu, update replace
assert v[2] == 7 & _merge[2] == 5
* replace without update is not an option of merge
use mu, clear
sort id
capture merge id using uu, replace
assert _rc == 198

* --- a master variable too narrow for the using values
drop _all
set obs 2
generate int id = _n
generate int w = _n
save mi, replace
drop _all
set obs 3
generate int id = _n
generate long w = 100000 * _n
save ul, replace
use mi, clear
merge using ul
assert w == cond(_n <= 2, _n, 300000)
* before version 5 the values are stored in the int, out of range missing
use mi, clear
version 4
merge using ul
version 6
assert w == cond(_n <= 2, _n, .)

* --- refusals leave the master as it was
drop _all
set obs 2
generate str3 id = "a"
generate z = 1
sort id
save us, replace
use m3, clear
sort id
capture merge id using us
assert _rc == 106
describe
assert r(k) == 2 & r(N) == 3 & r(changed) == 0
* a using file not sorted by the key
use u5, clear
sort s
generate zz = 1
save unsorted, replace
use m3, clear
sort id
capture merge id using unsorted
assert _rc == 5
describe
assert r(k) == 2 & r(changed) == 0
* the master not sorted by the key
use m3, clear
capture merge id using u5
assert _rc == 5
* a key the using file lacks; no data in memory; a file that is not there
use m3, clear
sort id x
capture merge id x using u5
assert _rc == 111
describe
assert r(k) == 2 & r(changed) == 0
drop _all
capture merge using u5
check _rc == 3
capture append using u5
check _rc == 3
capture merge using nosuch
check _rc == 3

* --- append: every using observation after the master's
use m3, clear
label define lx 1 one
label values x lx
append using u5
assert _N == 8
assert id == cond(_n <= 3, _n, _n - 3)
assert x == . & s == "u" + string(_n - 3) in 4/8
assert y == . in 1/3
describe
assert r(changed) == 1
capture append id using u5
assert _rc == 101

* --- value labels of the using file come with it
use m3, clear
label define lab 1 eins
label values x lab
save ml, replace
drop _all
label drop _all
set obs 1
generate x = 1
use u5, clear
generate x = 1
label define lab 1 one
label values x lab
save ulab, replace
label drop _all
use m3, clear
merge using ulab
local t : label lab 1
assert "`t'" == "one"
use m3, clear
label drop _all
merge using ulab, nolabel
capture label list lab
assert _rc == 111
