* graph, histogram: messages, return codes and saved results
set obs 10
gen x = _n
gen z = _n - 1
gen c = 3
gen g = 1 + (_n > 5)
graph x, bin(5)
assert r(xmin) == 1 & r(xmax) == 10 & r(ymin) == 0 & r(ymax) == .2
assert _result(3) == 1 & _result(4) == 10 & _result(2) == .2
assert r(by) == 19771 & "`r(dbox)'" == "1055,5425,19771,30945,923,444,0"
assert reldif(.2 * r(ay) + r(by), 1055) < 1e-12
assert reldif(r(ax) * 10 + r(bx), 30945) < 1e-12
graph x, bin(5) freq
assert r(ymax) == 2
* one variable and no family word draws a histogram
graph x, freq ylabel(0 5)
assert r(ymax) == 5
capture noisily graph x, bin(51)
assert _rc == 198
capture noisily graph x, bin(1)
assert _rc == 198
capture noisily graph z, log
assert _rc == 411
capture noisily graph x, log xlabel(0 10)
assert _rc == 411
capture noisily graph x, normal(1,0)
assert _rc == 198
capture noisily graph x, density(10)
assert _rc == 198
capture noisily graph x, border axis
assert _rc == 198
capture noisily graph x, gap(11)
assert _rc == 198
capture noisily graph x z, histogram
assert _rc == 103
* a constant spreads to [v, v+1]
graph c
assert r(xmin) == 3 & r(xmax) == 4 & r(ymax) == 1
* nothing qualifies: a note, nothing drawn, no error
graph x if x > 20
* by() with one group is drawn as without by(); totals is then ignored
graph x if g == 1, by(g) total
assert r(xmin) == 1 & r(xmax) == 5
capture noisily graph x, by(g) total bsize(4)
assert _rc == 198
gen h = 2 - (_n > 5)
capture noisily graph x, by(h)
assert _rc == 5
* the Total cell holds two values a bin, each group at most two
graph x, by(g) total freq
assert r(ymax) == 2
* a log scale: bins split at sqrt(10); r() stays in the units of the variable
graph x, log bin(2) freq
assert r(xmin) == 1 & r(xmax) == 10 & r(ymax) == 7
* with rescale a group without a usable value shows an empty cell
gen y = x
replace y = . if g == 2
graph y, by(g) rescale
