* generate, replace and compress: values, notes and storage types
set obs 2
generate y = 1/0
confirm float variable y
generate byte b = 300
display b[1]
gen z = _n if _n > 5
gen str3 s = "abcdef"
display s[2]
* promotion: byte to int, to float for a fraction, long to double
replace b = 200
confirm int variable b
display b[1] + b[2]
replace b = 2.5 in 1
confirm float variable b
gen long l = 1
replace l = 0.5 in 1
confirm double variable l
display l[1] + l[2]
* strings widen, up to str80
replace s = "abcdefgh"
confirm str8 variable s
display s[1]
replace s = "x" in 1
replace s = "0123456789abc", nopromote
display s[2]
* a text is compared with each cell's whole text: equal, a prefix, longer
replace s = "01234567"
replace s = "0123456" in 1
replace s = "01234567"
replace s = "012345678", nopromote
replace s = "" in 2
replace s = "" in 2
display s[1] + "|" + s[2]
gen str2 g = "xy" if _n == 2
display g[1] + "|" + g[2]
* without promotion the storage type decides
gen byte c = 1
replace c = 200 in 1, nopromote
replace c = 7.9 in 2, nop
display c[2]
replace c = c
* refusals
capture generate = 1
error _rc - 102
capture generate u v = 1
error _rc - 103
capture generate u = "a"
error _rc - 109
capture replace s = 1
error _rc - 109
capture replace b c = 1
error _rc - 103
confirm new variable u v
* compress: the smallest type that holds every value
gen double d = _n * 10
gen double h = 1.5
gen str20 t = "seven77"
gen int i = 127
compress
confirm byte variable y z d
confirm int variable i
confirm str7 variable t
confirm double variable h
display d[2] + i[1]
compress h
