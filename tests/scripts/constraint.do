* constraint: define, dir, drop and list
set obs 1
constraint define 3 x1 = x2
constraint def 12 [eq1]x1 == 2*[eq2]x1
constraint list
constraint dir 3
constraint define 3
constraint list
capture constraint define 0 x = 1
assert _rc == 198
capture constraint define 1001 x = 1
assert _rc == 198
capture constraint define 2 "x = 1"
assert _rc == 198
constraint define 2 a = 1
constraint define 3 b = 1
constraint define 4 c = 1
constraint define 7 d = 1
constraint define 8 e = 1
constraint drop 2-4, 7
constraint list
capture constraint drop 4-2
assert _rc == 198
capture constraint drop 1/x
assert _rc != 0
constraint drop _all
constraint list
capture constraint frobnicate
assert _rc == 198
