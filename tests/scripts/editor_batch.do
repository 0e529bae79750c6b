* edit and browse open no window in batch mode and return 0
set obs 3
gen x = _n
edit
assert _rc == 0
browse x if x > 1, nolabel
edit if 0
assert _N == 3
