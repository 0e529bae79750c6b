* merge and append whose using variables would make the record wider than
* the widest record cannot add them: 900, with the message of no room for
* more variables, and the master as it was
set memory 4m
set obs 3
local i 1
while `i' <= 101 {
    quietly generate str80 u`i' = "u"
    local i = `i' + 1
}
save wide80, replace
drop _all
set obs 2
generate str80 p1 = "one"
generate str80 p2 = "two"
generate id = _n
capture noisily merge using wide80
assert _rc == 900
capture noisily append using wide80
assert _rc == 900
quietly describe
assert r(N) == 2 & r(k) == 3 & r(changed) == 1
assert p1 == "one" & p2 == "two" & id == _n
