* insheet: separators, names from the first line, types, quoting, line ends,
* the files of other tools, and outsheet read back
set memory 8m

* A header of words over numbers gives the names; without it strings.
insheet using names.csv
assert _N == 2
confirm byte variable name
assert name[2] == 3 & income[2] == 4
capture insheet using names.csv
assert _rc == 18
insheet using names.csv, clear nonames
assert _N == 3
confirm string variable v1 v2
assert v1[1] == "name"
insheet using names.csv, clear names
assert _N == 2

* Header texts are cleaned into names (the labels are checked by the units).
insheet using header.csv, clear
confirm variable income19 v2 name v4

* Header words that no new variable may take become v#.
insheet using reserved.csv, clear
confirm variable v1 v2 v3 v4 v5 v6 v7 x
assert v6 == 6 & x == 8

* Given names replace the header's; a count that differs is refused.
insheet a b c d using header.csv, clear
confirm variable a b c d
capture insheet a b using header.csv, clear
check _rc == 102
capture insheet a b c d e using header.csv, clear
check _rc == 103
capture insheet double a b c d using header.csv, clear
check _rc == 198
capture insheet using header.csv, clear tab comma
check _rc == 198

* Types: the integer limits of each type, fractions float or double.
insheet using types.txt, clear
confirm byte variable a
confirm int variable b c
confirm long variable d e
confirm double variable f
confirm float variable g
assert f[1] == 2147483647 & f[2] == -2147483648
assert b[2] == -128
insheet using types.txt, clear double
confirm double variable g

* Empty fields and "." keep a byte column; a blank field makes a string.
insheet using dots.csv, clear
confirm byte variable v1 v2
assert v1 == . & v2 == .
confirm string variable v3
assert v3[1] == "" & v3[2] == "x"

* Quotes hold separators and line ends; short lines give missing values.
insheet using quotes.csv, clear
assert v1[1] == "a,by"
assert v1[2] == "two lines"
assert v2[2] == 3
insheet using short.csv, clear
assert _N == 3
assert v2[2] == . & v3[2] == .
assert v2[3] == 6 & v3[3] == .

* Files without content and undecidable separators.
capture insheet using blank.csv, clear
check _rc == 612
capture insheet using mixed.txt, clear
check _rc == 615
insheet using mixed.txt, clear tab
assert _N == 2

* LF, CR LF and CR line ends read alike.
insheet using lf.csv, clear
assert _N == 2
assert x[2] == 2 & y[2] == "b"
insheet using crlf.csv, clear
assert _N == 2
assert x[2] == 2 & y[2] == "b"
insheet using cr.csv, clear
assert _N == 2
assert x[2] == 2 & y[2] == "b"

* Files written by pandas (to_csv) and R (write.csv): empty fields are
* missing, quoted fields keep their commas.
insheet using pandas.csv, clear
assert _N == 3
confirm byte variable id
confirm float variable price
confirm double variable big
assert price[1] == 1.5 & price[2] == . & price[3] == -2.25
assert city[2] == "Rome, Italy" & city[3] == ""
assert big[3] == 2147483647
insheet using r.csv, clear
assert _N == 3
confirm byte variable id
confirm float variable price
confirm double variable big
assert price[1] == 1.5 & price[2] == . & price[3] == -2.25
assert city[2] == "Rome, Italy" & city[3] == ""
assert big[3] == 2147483647

* A doubled quote inside quotes is one quote (the comma form R's write.csv
* and spreadsheets write; R's read.csv reads these same texts); a quote
* elsewhere still starts a quoted part.
insheet using dquote.csv, clear
assert _N == 5
confirm float variable price
assert note[1] == `"He said "ok", then LeSabre"' & price[1] == float(15.9)
assert note[2] == `""quoted" start"' & note[3] == `"end "x""'
assert note[4] == `"a"b"' & note[5] == `""""'
assert price[5] == 2

* outsheet doubles a quote inside a quoted text, so every text comes back,
* tab- or comma-separated, value labels too.
drop _all
set obs 5
generate str40 s = `"He said "ok", then LeSabre"'
replace s = `"""' in 2
replace s = `""lead" tab, in "' in 3
replace s = `"  blanks and ""two"" "'  in 4
replace s = "" in 5
generate byte k = _n
label define q 1 `"say "hi""' 2 `"""'
label values k q
save quoted
program define rtcheck
    use quoted, clear
    outsheet using rt_`1', `2' replace
    insheet using rt_`1'.out, clear `2' names
    assert _N == 5
    assert s[1] == `"He said "ok", then LeSabre"' & s[2] == `"""'
    assert s[3] == `""lead" tab, in "' & s[4] == `"  blanks and ""two"" "'
    assert s[5] == ""
    assert k[1] == `"say "hi""' & k[2] == `"""' & k[3] == "3"
end
rtcheck t
rtcheck c comma

* Numbers past the range of a double are missing values, never infinite.
insheet using big.csv, clear
confirm byte variable x
assert x[1] == 1 & x[2] == 2 & x[3] == . & x[4] == .
summarize x
assert r(N) == 2 & r(max) == 2
sort x
assert x[1] == 1 & x[2] == 2 & y[3] >= 3 & y[4] >= 3
insheet using big.csv, clear double
assert x[3] == . & x[4] == .
count if x < .
assert r(N) == 2

* A NUL byte inside a number leaves no number: the column is a string.
insheet using nul.csv, clear
confirm string variable x
assert x[1] == "1" & y[2] == 2
