* graph: the scatter engine's series and the shared option readers
set obs 12
gen y = mod(_n * 7, 12)
gen x = _n
gen w = _n
gen str10 make = "Volkswagen"
replace make = "AMC" in 2
gen gear1 = 1
gen gear2 = 2
* markers: symbols, invisible, text from a variable or the observation number
graph y y y x, symbol(O[make]i)
graph y x [aw=w], jitter(5) symbol([make]) trim(3)
graph y x [fw=w], symbol([_n]) psize(200)
capture noisily graph y x, symbol(x)
assert _rc == 198
capture noisily graph y x, symbol(OO)
assert _rc == 198
capture noisily graph y x, symbol([make)
assert _rc == 198
capture noisily graph y x, symbol([nosuch])
assert _rc == 111
capture noisily graph y x, trim(33)
assert _rc == 198
capture noisily graph y x, trim(0)
assert _rc == 198
capture noisily graph y x, by(gear)
assert _rc == 111
* joins: medians, splines, steps, spikes with caps, on a log axis
graph y x, connect(m) bands(3)
graph y x, connect(s) bands(4) density(3)
graph y x, connect(J) sort
graph y y x, connect(II)
graph y x, connect(L) xlog
* box plots on the margins and the quartile cross
graph y x, twoway box
graph y x [aw=w], rbox
