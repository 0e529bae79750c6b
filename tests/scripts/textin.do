* infile in free format and with dictionaries, and infix
* Values separated by blanks or by commas read alike; CR line ends too.
infile a b c using free
assert _N == 2 & a[1] == 1 & c[2] == 6
capture infile a b c using free
assert _rc == 18
infile a b c using comma, clear
assert _N == 2 & a[2] == 4 & c[2] == 6
infile a b c using cr.raw, clear
assert _N == 2 & c[1] == 3 & a[2] == 4

* Once a comma is seen an empty value, and an empty line, are missing.
infile a b c using empty, clear
assert _N == 2 & b[1] == . & c[1] == 3 & a[2] == .

* A file ending inside an observation keeps it with missing values.
infile a b c using short, clear
assert _N == 2 & a[2] == 4 & b[2] == . & c[2] == .

* Quoted values hold blanks and commas; strings keep them without quotes.
infile str10 s n using quoted, clear
assert s[1] == "a b, c" & n[1] == 1 & s[2] == "x y" & n[2] == 2

* in reads only the observations of the range; if drops the others.
infile a b c using free in 2, clear
assert _N == 1 & a[1] == 4
infile a b c using free if a > 1, clear
assert _N == 1 & a[1] == 4

* byvariable: a list ended early by ";" leaves missing values.
infile str1 a using byvar, byvariable(3) clear
assert _N == 2 & a[1] == "a" & a[2] == "b"
capture infile a using free if a > 1, byvariable(3) clear
check _rc == 101
capture infile a using free, byvariable(0) clear
check _rc == 198

* automatic adds unknown texts to the value label.
infile byte w:words n using labels, automatic clear
assert w[1] == 1 & w[3] == 3 & n[3] == 3
capture infile using missing, clear
check _rc == 601

* Dictionaries: implied decimals, a record length, two lines an observation.
infile using fmt, clear
assert _N == 1
assert abs(a[1] - 123.45) < 1e-4 & b[1] == 1.5 & abs(c[1] - 12.34) < 1e-4
infile using lrecl, clear
assert _N == 2 & a[1] == 12 & s[1] == "abcde" & a[2] == 34 & s[2] == "fghij"
infile using twoline, clear
assert _N == 2 & a[1] == 1 & s[1] == "hello" & a[2] == 2 & s[2] == ""

* Invalid dictionaries and their codes
capture infile using badline, clear
check _rc == 614
capture infile using nodict, clear
check _rc == 613
capture infile using badfmt, clear
check _rc == 120
capture infile using strlab, clear
check _rc == 181
capture infile using badcol, clear
check _rc == 614
capture infile using noend, clear
check _rc == 612

* infix: column ranges shared by a group, byte for one column, str1 kept
infix id 1-5 x 7 str name 9-13 using cols.raw, clear
assert id[1] == 12345 & x[2] == 7 & name[2] == "xyzcd"
confirm byte variable x
confirm str5 variable name
infix v1-v3 1-6 using cols.raw, clear
assert v1[1] == 12 & v2[1] == 34 & v3[1] == 5
capture infix w1-w3 1-7 using cols.raw, clear
check _rc == 614
infix str c 9 using cols.raw, clear
confirm str1 variable c
infix using cols, clear
assert id[2] == 5 & name[1] == "ab"
infix 2 lines 1: a 1-5 2: b 1-5 using cols.raw, clear
assert _N == 1 & a[1] == 12345 & b[1] == 5
