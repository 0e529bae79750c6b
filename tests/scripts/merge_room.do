* append and merge that fail leave the data in memory exactly as they were:
* observations, variables, types, formats, values, value labels, sort key
* and the changed flag
program define checkm
    * checkm n: the master made below, n observations, as it was read
    args n
    quietly describe
    assert r(N) == `n' & r(k) == 5 & r(changed) == 0
    local want "k int %8.0g x byte %5.1f l long %12.0g f float %9.3f s str3 %-3s"
    local got ""
    local i 1
    while `i' <= 5 {
        local v : word `i' of k x l f s
        local t : type `v'
        local fmt : format `v'
        local got "`got' `v' `t' `fmt'"
        local i = `i' + 1
    }
    assert "`got'" == " `want'"
    local s : sortedby
    assert "`s'" == "k"
    local lab : value label x
    assert "`lab'" == "lx"
    assert k == _n & x == cond(_n == 7, ., mod(_n, 100)) & l == 1000 * _n & f == _n / 8
    assert s == string(mod(_n, 1000))
end

* --- the files: a master of 20,000 observations and a using file whose
* types are wider than the master's, with a variable of its own
set memory 1m
set obs 20000
generate int k = _n
generate byte x = mod(_n, 100)
replace x = . in 7
generate long l = 1000 * _n
generate float f = _n / 8
generate str3 s = string(mod(_n, 1000))
format x %5.1f
format f %9.3f
format s %-3s
label define lx 1 one
label values x lx
sort k
save m, replace
drop _all
set obs 10000
generate int k = _n
generate int x = 1000
generate float l = 0.5
generate double f = 1 / 3
generate str12 s = "twelve chars"
generate double z = _n
sort k
save u, replace
drop _all

* --- no room for the using file's observations once the types are wide
use m, clear
checkm 20000
capture append using u
assert _rc == 901
checkm 20000
capture merge using u
assert _rc == 901
checkm 20000
capture merge k using u
assert _rc == 901
checkm 20000
capture merge k using u, update replace
assert _rc == 901
checkm 20000

* --- the same master after a change: the flag stays set
replace l = 999 in 1
capture append using u
assert _rc == 901
quietly describe
assert r(changed) == 1 & r(N) == 20000 & r(k) == 5 & l[1] == 999

* --- a failure after the master was widened: too many variables to add
drop _all
set memory 4m
set obs 10
generate byte x = _n
format x %3.0f
local i 1
while `i' <= 1000 {
    quietly generate byte m`i' = mod(`i', 100)
    local i = `i' + 1
}
save wide, replace
drop _all
set obs 5
generate int x = 300
local i 1
while `i' <= 1100 {
    quietly generate byte a`i' = 1
    local i = `i' + 1
}
save many, replace
use wide, clear
capture append using many
assert _rc == 900
quietly describe
assert r(N) == 10 & r(k) == 1001 & r(changed) == 0
local t : type x
local fmt : format x
assert "`t' `fmt'" == "byte %3.0f"
assert x == _n & m999 == 99 & m1000 == 0
capture merge using many
assert _rc == 900
quietly describe
assert r(N) == 10 & r(k) == 1001 & r(changed) == 0
local t : type x
assert "`t'" == "byte"

* --- with room, the same append widens and keeps the using values
drop _all
set memory 2m
use m, clear
append using u
local t : type x
local fmt : format s
assert "`t' `fmt'" == "int %-12s"
assert _N == 30000 & x == 1000 & s == "twelve chars" in 20001/30000
assert x == mod(_n, 100) & l == 1000 * _n in 1/6
