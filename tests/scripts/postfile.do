* postfile, post and postclose: results files that use reads back
* An empty results file is a valid dataset.
postfile h a b using empty
postclose h
use empty
check _N == 0
describe
check r(k) == 2

* Observations written by post (every two) and by postclose
postfile h a b using res, every(2) replace
post h (1) (2)
post h (3) (4)
post h (5) (6)
post h (7) (8)
post h (9) (-1)
postclose h
use res, clear
assert _N == 5
confirm float variable a b
assert a[1] == 1 & b[4] == 8 & a[5] == 9 & b[5] == -1

* Floats: beyond their range missing, below it zero; double keeps both.
postfile h x y using range, replace
post h (1e39) (1e-40)
postclose h
use range, clear
assert x[1] == . & y[1] == 0
postfile h x y using range, replace double
post h (1e39) (1e-40)
postclose h
use range, clear
confirm double variable x y
assert x[1] == 1e39 & y[1] == 1e-40

* A post with a value too many or too few ends the postfile; what was
* posted before it stays in the file.
postfile h a b using fail, replace
post h (1) (2)
capture post h (3)
assert _rc == 198
capture post h (1) (2)
assert _rc == 111
use fail, clear
assert _N == 1 & a[1] == 1
postfile h a b using fail, replace
capture post h (1) (2) (3)
assert _rc == 198
capture postclose h
assert _rc == 111

* Expressions read the first observation; without data only constants.
postfile h a using first, replace
post h (a * 2)
postclose h
use empty, clear
postfile h z using nodata, replace
post h (a + 1)
post h (_pi)
postclose h
use first, clear
assert a[1] == 2
use nodata, clear
assert z[1] == . & z[2] == float(_pi)

* Invalid names leave the existing file as it was.
postfile h a b using keep, replace
post h (1) (2)
postclose h
capture postfile h a 1b using keep, replace
assert _rc == 198
capture postfile 1h a b using keep, replace
assert _rc == 198
capture postfile h a b using keep
assert _rc == 602
use keep, clear
assert _N == 1 & b[1] == 2

* Two postfiles on one file would mix their posts: the second is refused,
* under any spelling of the name.
postfile h1 a b using pf, replace
capture postfile h2 c using pf, replace
assert _rc == 603
capture postfile h2 c using ./pf.dta, replace
assert _rc == 603
post h1 (1) (2)
postclose h1
use pf, clear
assert _N == 1 & b[1] == 2

* A file that another command replaced while its postfile is open is left
* as that command wrote it; the postfile ends.
postfile h a b using pf2, replace every(2)
post h (1) (2)
post h (3) (4)
save pf2, replace
capture post h (5) (6)
assert _rc == 610
capture postclose h
assert _rc == 111
use pf2, clear
assert _N == 1 & b[1] == 2

* Two variables of one name would make a file that use refuses: nothing is
* begun, and a file of that name stays as it was.
capture postfile h a a using keep, replace
assert _rc == 110
use keep, clear
assert _N == 1 & b[1] == 2

* A generated do-file of many posts, each with a constant of its own, keeps
* every observation: no post fails for the constants of the posts before.
drop _all
set obs 200
generate str12 line = "post h " + string(_n)
outfile line using manyposts.do, noquote replace
postfile h a using many, replace
run manyposts.do
postclose h
use many, clear
assert _N == 200
assert a[1] == 1 & a[151] == 151 & a[200] == 200
