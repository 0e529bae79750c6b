* preserve and restore: the data come back exactly, the copy is kept once,
* and the end of a program restores what it preserved
set obs 3
generate byte b = _n
generate str4 s = "s" + string(_n)
generate double d = _n / 3
format d %9.3f
label variable b "a byte"
label define lb 1 one 2 two
label values b lb
label define spare 7 seven
char _dta[note] dataset note
char b[note] byte note
label data "the data"
sort s
save pres, replace
replace d = 0 in 1
local fn "$S_FN"
local fndate "$S_FNDATE"

* preserve, drop everything, restore
preserve
drop _all
label drop _all
restore
describe
assert r(N) == 3 & r(k) == 3 & r(changed) == 1
assert b == _n & s == "s" + string(_n) & d == cond(_n == 1, 0, _n / 3)
local t : label lb 2
assert "`t'" == "two"
local t : label spare 7
assert "`t'" == "seven"
local t : variable label b
assert "`t'" == "a byte"
local t : format d
assert "`t'" == "%9.3f"
local t : char _dta[note]
assert "`t'" == "dataset note"
local t : char b[note]
assert "`t'" == "byte note"
local t : data label
assert "`t'" == "the data"
local t : sortedby
assert "`t'" == "s"
assert "$S_FN" == "`fn'" & "$S_FNDATE" == "`fndate'"

* nothing to restore, and a second preserve is refused
capture restore
assert _rc == 622
preserve
capture preserve
assert _rc == 621
* restore, preserve keeps the copy for a second restore
drop in 1
restore, preserve
assert _N == 3
drop in 1
restore
assert _N == 3
capture restore
assert _rc == 622

* restore, not discards the copy and keeps the data in memory
preserve
drop in 1
restore, not
assert _N == 2
capture restore
assert _rc == 622

* preserve, changed keeps no data: restore puts back the file name and flag
use pres, clear
preserve, changed
drop in 1
restore
assert _N == 2
describe
assert r(changed) == 0

* an empty dataset comes back empty, its labels with it
drop _all
label drop _all
label define only 1 one
preserve
label drop _all
set obs 2
generate x = 1
restore
describe
check r(N) == 0 & r(k) == 0
local t : label only 1
check "`t'" == "one"

* a program's preserved data come back when it ends, also when it fails
use pres, clear
program define wreck
    preserve
    drop _all
    exit 459
end
capture wreck
assert _rc == 459
assert _N == 3
capture restore
assert _rc == 622

* a dataset whose file name was never set keeps none
drop _all
set obs 1
generate x = 1
global S_FN
preserve
restore
assert "$S_FN" == ""

* each program level keeps its own preserved copy: a called program
* preserves, restores and is restored at its end without touching the copy
* of the level that called it, and a restore at a level that preserved
* nothing finds nothing to restore
drop _all
set obs 4
generate x = _n
program define lev3
    capture restore
    assert _rc == 622
    preserve
    drop _all
    restore
    assert _N == 1 & x == 4
    preserve
    drop _all
end
program define lev2
    preserve
    drop in 1
    count
    assert r(N) == 1
    lev3
    assert _N == 1 & x == 4
end
program define lev1
    preserve
    drop in 1/2
    lev2
    count
    assert r(N) == 2 & x == _n + 2
end
lev1
assert _N == 4 & x == _n
capture restore
assert _rc == 622

* the copy of this level outlives a called program's failed restore
preserve
program define norest
    capture restore
    assert _rc == 622
    drop in 1
end
norest
assert _N == 3
restore
assert _N == 4 & x == _n
