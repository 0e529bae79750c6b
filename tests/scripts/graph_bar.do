* graph, bar: messages, return codes and saved results
set obs 6
gen a = _n
gen n = -_n
gen m = _n - 4
gen w = 1
replace w = 0 in 4/6
gen g = 1 + (_n > 3)
* sums of positive values: the axis starts at 0
graph a, bar
assert r(ymin) == 0 & r(ymax) == 21
assert r(xmin) == 0 & r(xmax) == 1 & _result(3) == 0 & _result(4) == 1
* r(ax) and r(bx) are the data box's width and left column
tokenize "`r(dbox)'", parse(",")
assert r(ax) == `7' - `3' & r(bx) == `3' & _result(7) == r(ax) & _result(8) == r(bx)
assert _result(1) == r(ymin) & _result(2) == r(ymax) & _result(5) == r(ay) & _result(6) == r(by)
* negative sums: the axis ends at 0
graph n, bar
assert r(ymin) == -21 & r(ymax) == 0
* means by group; the group whose weights are all 0 has a mean of 0
graph a [aw=w], bar means by(g)
assert r(ymin) == 0 & r(ymax) == 2
* stacks pile positive and negative sums apart: group 1 has 6 up and -6
* down, group 2 has 15 and 3 piled to 18
graph a m, bar stack by(g)
assert r(ymin) == -6 & r(ymax) == 18
* a yscale() end is kept: the range need not take in 0
graph a, bar yscale(5,.)
assert r(ymin) == 5
graph a if _n == 2, bar means
assert r(ymin) == 0 & r(ymax) == 2
capture noisily graph a m, bar stack means
assert _rc == 198
capture noisily graph a, bar stack
assert _rc == 198
capture noisily graph a, bar shading(5)
assert _rc == 198
capture noisily graph a, bar gap(0)
assert _rc == 198
capture noisily graph a, bar yscale(1 2 3)
assert _rc == 198
capture noisily graph a a a a a a a, bar
assert _rc == 103
graph a if a > 10, bar
