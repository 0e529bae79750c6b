* makeCns builds the constraint matrix of posted results from stored constraints; dispCns shows it.
set obs 1
generate x1 = 1
generate x2 = 1
matrix b = (1, 2, 3)
matrix colnames b = x1 x2 _cons
matrix V = I(3)
matrix rownames V = x1 x2 _cons
matrix colnames V = x1 x2 _cons
estimates post b V
constraint define 1 x1 = x2
constraint define 2 x1 + 2*x2 = 3
constraint define 4 _cons = 0
matrix makeCns 1-2 4
matrix dispCns
capture noisily matrix makeCns 7
assert _rc == 111
matrix dispCns
capture noisily matrix dispCns x
assert _rc == 198
estimates clear
capture noisily matrix makeCns 1
assert _rc == 301
