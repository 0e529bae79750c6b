* restore with no room for the preserved copy: it fails before it clears
* the data, leaving the data in memory and the copy as they were
set memory 150k
set obs 3000
generate long id = _n
generate double x = _n / 7
label define lid 1 first
label values id lid
save three, replace
use three, clear
preserve
drop in 1/2000
* the heap filled with globals, leaving records for the 1,000 observations
local a "0123456789"
local i 1
while `i' <= 6 {
    local a "`a'`a'"
    local i = `i' + 1
}
local i 0
local rc 0
while `rc' == 0 {
    local i = `i' + 1
    capture global g`i' "`a'"
    local rc = _rc
}
assert `rc' == 950
capture restore
assert _rc == 901
assert _N == 1000 & id == _n + 2000 & x == id / 7
quietly describe
assert r(changed) == 1
* with the heap given back, the copy is restored whole
while `i' > 1 {
    local i = `i' - 1
    global g`i'
}
restore
assert _N == 3000 & id == _n & x == id / 7
local t : label lid 1
assert "`t'" == "first"
quietly describe
assert r(changed) == 0
capture restore
assert _rc == 622
