* describe: header, variable lines, sort key and the changed note
* A large data area keeps the memory line at 100.0% whatever the heap holds.
set memory 8m
describe
input x y
1 2
3 4
end
describe
describe y x
describe, short
display r(N) " " r(k) " " r(width) " " r(changed)
* Labels of 33 characters or more are broken at blanks into lines.
label data "A data label that is long enough to be broken at blanks"
label variable x "Hourly wage of the respondent in dollars"
label variable y "Short label"
global S_FN "survey.dta"
global S_FNDATE "  7 Jul 2000 13:51"
sort y
describe
describe, nodate short
* New variables typed into the two existing observations.
label define yn 1 yes 2 no
input str12 name byte code:yn
"Ann" 1
"Bob" 2
describe name-code
describe, sh all
* Notes are marked in the header and beside the variable.
char _dta[note0] 1
char x[note0] 1
describe
describe x y
char _dta[note0]
describe, short
quietly describe, detail
assert r(N) == 2 & r(k) == 4 & r(width) == 21 & r(changed) == 1
assert r(N_max) >= 2 & r(k_max) >= 4 & r(widthmax) >= 21
describe, junk
describe if x > 1
describe x in 1
