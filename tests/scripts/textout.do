* outsheet and outfile read back by insheet and infile: every storage type,
* missing values, value labels and strings with commas and apostrophes
set obs 3
generate byte b = 1
replace b = -127 in 2
replace b = . in 3
generate int i = -300
replace i = 32766 in 2
replace i = . in 3
generate long l = 100000
replace l = -2147483647 in 2
replace l = . in 3
generate float f = 1.5
replace f = -2.5 in 2
replace f = . in 3
generate double d = 3.25
replace d = 1e300 in 2
replace d = . in 3
generate str12 s = "a, b c"
replace s = "it's" in 2
replace s = "" in 3
label define yn 1 yes 0 no
label values b yn
label variable s "a text"
save orig

* outsheet without labels, then insheet: the same values
outsheet using t1, nolabel
insheet using t1.out, clear
assert b[1] == 1 & b[2] == -127 & b[3] == .
assert i[1] == -300 & i[2] == 32766 & i[3] == .
assert l[1] == 100000 & l[2] == -2147483647 & l[3] == .
assert f[1] == 1.5 & f[2] == -2.5 & f[3] == .
assert d[1] == 3.25 & d[2] == 1e300 & d[3] == .
assert s[1] == "a, b c" & s[2] == "it's" & s[3] == ""

* With labels the labelled column is written as its texts.
use orig, clear
outsheet using t2, comma
insheet using t2.out, clear
confirm string variable b
assert b[1] == "yes" & b[2] == "-127" & b[3] == ""
assert s[1] == "a, b c"
capture outsheet using t2, comma
assert _rc == 602

* outfile, then infile with the types and the value label named
use orig, clear
outfile using t3
infile byte b:yn int i long l float f double d str12 s using t3, clear
assert b[1] == 1 & b[2] == -127 & b[3] == .
assert i[1] == -300 & i[2] == 32766 & i[3] == .
assert l[1] == 100000 & l[2] == -2147483647 & l[3] == .
assert f[1] == 1.5 & f[2] == -2.5 & f[3] == .
assert d[1] == 3.25 & d[2] == 1e300 & d[3] == .
assert s[1] == "a, b c" & s[2] == "it's" & s[3] == ""

* The same through comma-separated values
use orig, clear
outfile using t4, comma
infile byte b:yn int i long l float f double d str12 s using t4, clear
assert _N == 3
assert b[1] == 1 & b[3] == . & i[2] == 32766 & l[3] == . & d[2] == 1e300
assert s[1] == "a, b c" & s[3] == ""

* With a dictionary the file reads back alone: types, labels and all
use orig, clear
outfile using t5, dictionary
infile using t5, clear
confirm byte variable b
confirm int variable i
confirm long variable l
confirm float variable f
confirm double variable d
confirm string variable s
assert b[1] == 1 & b[2] == -127 & b[3] == .
assert i[1] == -300 & i[2] == 32766 & i[3] == .
assert l[1] == 100000 & l[2] == -2147483647 & l[3] == .
assert f[1] == 1.5 & f[2] == -2.5 & f[3] == .
assert d[1] == 3.25 & d[2] == 1e300 & d[3] == .
assert s[1] == "a, b c" & s[2] == "it's" & s[3] == ""

* dictionary excludes comma, wide and noquote; a kept file needs replace
capture outfile using t6, dictionary comma
assert _rc == 198
capture outfile using t6, dictionary noquote
assert _rc == 198
capture outfile using t5, dictionary
assert _rc == 602
outfile using t5, dictionary replace
