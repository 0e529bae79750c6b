* The widest dataset a user can make, 2047 variables of every storage type
* with a value label, a variable label, characteristics and missing values,
* goes through every writer and comes back equal; one variable more is
* refused.
set memory 100m

* mkwide n: variables v1..vn, their types byte, int, long, float, double,
* str1, str2 and str4 in turn; numbers mod(i _n, 100), plus 0.5 for float
* and double beyond v5; texts "s" i _n cut to the width.
program define mkwide
  local types "byte int long float double str1 str2 str4"
  local i 1
  while `i' <= `1' {
    local k = mod(`i' - 1, 8) + 1
    local t : word `k' of `types'
    if `k' >= 6 {
      quietly generate `t' v`i' = "s`i'" + string(_n)
    }
    else {
      quietly generate `t' v`i' = mod(`i' * _n, 100) + 0.5 * (`k' >= 4 & `i' > 5)
    }
    local i = `i' + 1
  }
  quietly replace v1 = . in 2
  quietly replace v4 = . in 3
end

* chkwide n [exact|old]: the values of mkwide; with exact or old also the
* storage types, the variable label, the characteristics and the name of the
* value label of v1, and with exact its texts too (the old release keeps no
* value labels).
program define chkwide
  local types "byte int long float double str1 str2 str4"
  local widths "0 0 0 0 0 1 2 4"
  quietly describe
  assert r(k) == `1' & _N == 3
  assert v1 == cond(_n == 2, ., _n)
  assert v4 == cond(_n == 3, ., 4 * _n)
  local i 2
  while `i' <= `1' {
    local k = mod(`i' - 1, 8) + 1
    if `k' >= 6 {
      local w : word `k' of `widths'
      quietly assert v`i' == substr("s`i'" + string(_n), 1, `w')
    }
    else if `i' != 4 {
      quietly assert v`i' == mod(`i' * _n, 100) + 0.5 * (`k' >= 4 & `i' > 5)
    }
    if "`2'" != "" {
      local t : type v`i'
      local want : word `k' of `types'
      assert "`t'" == "`want'"
    }
    local i = `i' + 1
  }
  if "`2'" != "" {
    local l : value label v1
    assert "`l'" == "yn"
    local l : variable label v2
    assert "`l'" == "second variable"
    assert "`v3[note1]'" == "a note"
    assert "`_dta[mine]'" == "dataset char"
  }
  if "`2'" == "exact" {
    local l : label yn 1
    assert "`l'" == "yes"
  }
end

set obs 3
mkwide 2047
label define yn 0 "no" 1 "yes"
label values v1 yn
label variable v2 "second variable"
char v3[note1] "a note"
char _dta[mine] "dataset char"
chkwide 2047 exact

* one variable more: no room, and nothing added
capture noisily generate extra = 1
assert _rc == 902
capture confirm variable extra
assert _rc == 111

* save and use, in both releases
save wide
use wide, clear
chkwide 2047 exact
save wideold, old
use wideold, clear
chkwide 2047 old
use wide, clear

* preserve and restore
preserve
drop v2-v2047
restore
chkwide 2047 exact

* outsheet and insheet: the values come back (insheet picks its own types;
* the numbers are written without their value labels)
outsheet using wide.csv, nolabel
insheet using wide.csv, clear
chkwide 2047

* outfile with a dictionary and infile: types and labels come back too
use wide, clear
outfile using wide, dictionary
drop _all
infile using wide.dct
chkwide 2047
local l : label yn 1
assert "`l'" == "yes"
local t : type v2047
assert "`t'" == "str2"
local l : variable label v2
assert "`l'" == "second variable"

* postfile takes up to 799 variables; 800 are too many
local names ""
local exps ""
local i 1
while `i' <= 799 {
  local names "`names' p`i'"
  local exps "`exps' (`i' + 0.5)"
  local i = `i' + 1
}
postfile h `names' using posted
post h `exps'
post h `exps'
postclose h
use posted, clear
assert _N == 2 & p1 == 1.5 & p799 == 799.5
quietly describe
assert r(k) == 799
capture noisily postfile h `names' p800 using posted2
assert _rc == 103
capture confirm file posted2.dta
assert _rc == 601
