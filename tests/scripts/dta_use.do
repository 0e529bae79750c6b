* dta_use: the forms of use with if, in and a varlist, and describe using
set obs 100
generate long x = _n
generate double y = _n / 2
generate str3 z = "odd"
replace z = "even" if mod(_n, 2) == 0
sort x y
save f

* if and no varlist: every variable, the matching observations
use if mod(x, 10) == 0 using f, clear
assert _N == 10
assert x == 10 * _n
describe
assert r(k) == 3

* in is checked against the file's observations
use in 95/l using f, clear
assert _N == 6 & x[1] == 95
capture use in 90/101 using f, clear
error _rc - 198
describe
check r(k) == 0 & r(N) == 0
use in 1/50 if y > 20 using f, clear
assert _N == 10 & x[1] == 41

* _n and _N in the condition are the observation's number in the file and
* the file's count, whatever was kept before
use if _n > 95 using f, clear
assert _N == 5 & x[1] == 96
use x if _n == _N using f, clear
assert _N == 1 & x == 100
* subscripts would look at observations not read yet
capture use if x[_n - 1] > 5 using f, clear
error _rc - 101

* a varlist keeps the file's order whatever the order typed
use y x using f, clear
describe
assert r(k) == 2 & r(N) == 100
assert y == x / 2
* the condition may name only the variables loaded
capture use z if x > 98 using f, clear
error _rc - 111
use x z if x > 98 using f, clear
assert _N == 2 & z[1] == "odd" & z[2] == "even"
capture use w using f, clear
error _rc - 111

* data that changed since they were read are not replaced without clear
generate byte new = 1
capture use f
error _rc - 4
capture use x using f
error _rc - 4
use x using f, replace
assert _N == 100

* describe using leaves the data alone and reports the file's size
describe using f
assert r(N) == 100 & r(k) == 3 & r(width) == 16
describe
assert r(k) == 1

* a file that is not there
capture use nosuch, clear
error _rc - 601
capture describe using nosuch
error _rc - 601
