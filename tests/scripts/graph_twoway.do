* graph, twoway: messages, return codes and saved results
set obs 8
gen y = _n
gen y2 = 10 - _n
gen y3 = _n * 2
gen x = _n * 3
gen z = _n - 1
gen g = 1 + (_n > 4)
* the data range 1 to 8 and label values 0, 50, 100: the range becomes 0 to 100
graph y x, ylabel(0 50 100)
assert r(ymin) == 0 & r(ymax) == 100 & r(xmin) == 3 & r(xmax) == 24
assert _result(1) == 0 & _result(2) == 100
assert "`r(gbox)'" == "0,0,22376,32000,923,444,0" & "$S_G1" == "`r(gbox)'"
* yscale() widens one end; a missing value leaves the other alone
graph y x, yscale(-2,.)
assert r(ymin) == -2 & r(ymax) == 8
* a bare graph draws the last one again
graph
assert r(ymin) == -2
capture noisily graph z x, ylog
assert _rc == 411
capture noisily graph y y2 y3 x, rescale ylabel
assert _rc == 198
graph y y2 x, rescale ylabel
capture noisily graph y y2 x, connect(l|)
assert _rc == 198
graph y y2 y3 x, connect(l||)
capture noisily graph y x, psize(4)
assert _rc == 198
capture noisily graph y x, jitter(31)
assert _rc == 198
capture noisily graph y x, by(g) saving(a)
assert _rc == 0
sort y2
capture noisily graph y x, by(g)
assert _rc == 5
sort g
capture noisily by g: graph y x, saving(b)
assert _rc == 190
confirm new file b.gph
* a failing family leaves no file behind
capture graph z x, ylog saving(c)
confirm new file c.gph
graph y x, saving(c)
confirm file c.gph
by g: graph y x
gen a1 = 1
gen a2 = 1
gen a3 = 1
gen a4 = 1
gen a5 = 1
gen a6 = 1
gen a7 = 1
gen a8 = 1
gen a9 = 1
gen a10 = 1
gen a11 = 1
gen a12 = 1
gen a13 = 1
gen a14 = 1
gen a15 = 1
gen a16 = 1
gen a17 = 1
gen a18 = 1
gen a19 = 1
gen a20 = 1
gen a21 = 1
capture noisily graph a1-a21 x
assert _rc == 103
* values near the limits of a double: the scales stay finite, nothing hangs
drop _all
set obs 4
gen double big = cond(mod(_n, 2), 8e307, -8e307)
gen x = _n
graph big x, ylabel yline
assert r(ymin) == -8e307 & r(ymax) == 8e307
graph x big, xlabel
* at most 400 by-groups
drop _all
set obs 401
gen y = _n
gen g = _n
capture noisily graph y y, by(g)
assert _rc == 134
