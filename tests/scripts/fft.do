* fft: the transform into new variables, the sample checks and the options
set obs 10
gen t = _n
gen x = mod(_n * 7, 5) - 2
char _dta[_TStvar] t
sort t
fft x, gen(re im)
confirm double variable re im
assert re == 0 in 1
* the conjugate symmetry of a real series
assert abs(re[2] - re[10]) < 1e-12 & abs(im[2] + im[10]) < 1e-12
* n() fills only the first frequencies; the rest are missing
fft x, gen(a b) n(3)
assert a != . in 1/3
assert a == . in 4/10
assert abs(a[2] - re[2]) < 1e-12
* a stretch inside the data leaves the other observations missing
fft x in 3/8, gen(c d)
assert c == . in 1/2
assert c == . in 9/10
* the inverse of the transform gives T times the series
fft re im, gen(u v) idft
assert abs(u / 10 - x) < 1e-12 & abs(v) < 1e-12
* errors
capture fft x
assert _rc == 100
capture fft x, gen(e1 e2) n(0)
assert _rc == 198
capture fft x, gen(e1 e2 e3)
assert _rc == 198
capture fft x, gen(re e2)
assert _rc == 110
capture fft x if t != 5, gen(e1 e2)
assert _rc == 459
capture fft x in 1, gen(e1 e2)
assert _rc == 2001
* a stretch without observations fails too, and makes nothing
capture fft x if t > 20, gen(e1 e2)
assert _rc == 2000
confirm new variable e1 e2
replace x = . in 4
capture fft x, gen(e1 e2)
assert _rc == 459
replace x = 1 in 4
replace t = 12 in 10
sort t
capture fft x, gen(e1 e2)
assert _rc == 459
