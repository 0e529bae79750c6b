* drop and keep of observations: counts, order and plural
set obs 100
gen id = _n
gen x = mod(_n, 10)
drop if x > 7
assert _N == 80
drop if id == 1
drop if id == 1
keep in 1/10
assert _N == 10
assert id[1] == 2 & id[10] == 13
* by: marks outlast the groups and compaction keeps the order
sort x
by x: drop if id > 9
assert _N == 6
assert x[1] <= x[2] & x[5] <= x[6]
* drop and keep of variables
gen y = 1
gen z = 2
label define yes 1 "yes"
label values y yes
sort x y
drop y
* the sort key keeps its entries before the dropped variable
by x: assert x == x[1]
keep id z
confirm variable id z
capture confirm variable x
assert _rc == 111
drop _all
check _N == 0
label list yes
* move, order, rename, format
set obs 2
gen x = 1
gen y = 2
gen z = 3
move z x
describe
order y
rename x abcdefghij
confirm variable abcdefgh
capture rename
assert _rc == 100
capture rename y
assert _rc == 100
capture rename y w v
assert _rc == 101
gen str5 s = "a"
capture format abcdefgh s %9.2f
assert _rc == 120
format s %-20s
capture format abcdefgh %9s
assert _rc == 120
format abcdefgh y %-12.0gc
capture format y
assert _rc == 100
* expand: copies follow the data, missing and zero counts keep one
drop _all
set obs 3
gen n = _n - 1
replace n = . in 1
sort n
expand n
assert _N == 4
assert n[4] == 2
expand 2
assert _N == 8
* refusals
capture drop
assert _rc == 100
capture drop n in 1
assert _rc == 198
sort n
capture by n: drop n
assert _rc == 190
capture move n
assert _rc == 102
