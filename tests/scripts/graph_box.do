* graph, box: messages, return codes and saved results
set obs 10
gen x = _n
replace x = 100 in 10
gen y = -_n
gen c = 2
gen m = -3
gen g = 1 + (_n > 5)
* the outside value 100 is in the range; with symbol(i) only the whiskers are
graph x, box
assert r(ymin) == 1 & r(ymax) == 100
assert _result(1) == 1 & _result(2) == 100 & _result(3) == r(ay) & _result(4) == r(by)
assert "`r(gbox)'" == "0,0,22376,32000,923,444,0"
graph x, box symbol(i)
assert r(ymin) == 1 & r(ymax) == 9
* a positive constant v is drawn from v to 2v + 1, one of -3 from -3 to -2
graph c, box
assert r(ymin) == 2 & r(ymax) == 5
graph m, box
assert r(ymin) == -3 & r(ymax) == -2
graph x y, box by(g) total yscale(-20,.)
assert r(ymin) == -20 & r(ymax) == 100
capture noisily graph x, box root
assert _rc == 198
capture noisily graph x, box yscale(1)
assert _rc == 198
capture noisily graph x, box trim(33)
assert _rc == 198
capture noisily graph x y x y x y x, box
assert _rc == 103
graph x if x > 200, box
* 6 variables in 25 groups make 150 boxes; 26 groups are too many
drop _all
set obs 102
gen v = _n
gen g = int((_n - 1) / 2)
graph v v v v v v if g < 25, box by(g)
capture noisily graph v v v v v v if g < 26, box by(g)
assert _rc == 134
* 51 groups are too many for one variable, 50 are not (with totals they are)
capture noisily graph v, box by(g)
assert _rc == 134
graph v if g < 50, box by(g)
capture noisily graph v if g < 50, box by(g) total
assert _rc == 134
