* a typed restore after the data area was made smaller since preserve:
* without room for the copy at the present size it fails with 901, leaving
* the data in memory, the copy, globals and programs as they were
set memory 400k
set obs 6000
generate long id = _n
generate double x = _n / 7
preserve
drop _all
set memory 250k
program define kept
    display "still defined"
end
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
if `rc' != 950 {
    error 9
}
capture noisily restore
local rc = _rc
quietly describe
if `rc' != 901 | _N != 0 | r(k) != 0 | "$g1" != "`a'" {
    error 9
}
kept
* with the heap given back, the copy is restored whole at the present size
while `i' > 1 {
    local i = `i' - 1
    global g`i'
}
restore
assert _N == 6000 & id == _n & x == id / 7
capture restore
assert _rc == 622
