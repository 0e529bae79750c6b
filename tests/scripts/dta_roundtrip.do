* dta_roundtrip: save and use keep every storage type, missing values,
* labels, characteristics, the sort key and the saved state
set obs 3
generate byte b = 1
replace b = . in 3
replace b = -127 in 2
generate int i = -300
replace i = . in 3
replace i = 32766 in 2
generate long l = 100000
replace l = . in 3
replace l = -2147483647 in 2
generate float f = 1.5
replace f = . in 3
replace f = -2.5 in 2
generate double d = 3.25
replace d = . in 3
replace d = 1e300 in 2
generate str5 s = "abc"
replace s = "abcde" in 3
replace s = "" in 2
label data "round trip"
label variable b "byte variable"
label variable l "a long label of more than thirty-two characters here"
label define yesno 0 no 1 yes
label values b yesno
label define spare 5 five
char _dta[note0] dataset note
char i[note1] int note
sort i f

* save writes release 108 and records the file name
confirm new file rt.dta
save rt
confirm file rt.dta
assert "$S_FN" == "rt.dta"
assert "$S_FNDATE" != ""
describe
assert r(changed) == 0

* an existing file is kept without replace
capture save rt
error _rc - 602
replace b = 0 in 1
capture use rt
error _rc - 4
save, replace
assert "$S_FN" == "rt.dta"

label drop _all
use rt, clear
describe
assert r(N) == 3 & r(k) == 6 & r(changed) == 0
assert b == 0 in 1
assert b == . in 3
assert b == -127 in 2
assert i == -300 in 1
assert i == . in 3
assert i == 32766 in 2
assert l == 100000 in 1
assert l == . in 3
assert l == -2147483647 in 2
assert f == 1.5 in 1
assert f == . in 3
assert f == -2.5 in 2
assert d == 3.25 in 1
assert d == . in 3
assert d == 1e300 in 2
assert s == "abc" in 1
assert s == "abcde" in 3
assert s == "" in 2
assert "`_dta[note0]'" == "dataset note"
assert "`i[note1]'" == "int note"
* the value label that a variable names travels; the spare one does not
label list yesno
capture label list spare
error _rc - 111

* the old format: release 105, value labels left out, missing doubles kept
save rt105, old
label drop _all
use rt105, clear
assert d == . in 3
assert d == 1e300 in 2
assert f == -2.5 in 2
capture label list yesno
error _rc - 111

* nolabel leaves no value labels, not even those defined before
label define other 1 one
use rt, clear nolabel
capture label list yesno
error _rc - 111
capture label list other
error _rc - 111

* save with no observations writes nothing and stops a do-file
drop _all
capture save empty
check _rc == 2000
confirm new file empty.dta
