* test: how constraints and statistics are shown
set obs 1
gen x1 = 1
gen x2 = 1
matrix b = (1, 2, 0)
matrix colnames b = x1 x2 _cons
matrix V = (1, 0, 0 \ 0, 4, 0 \ 0, 0, 1)
matrix rownames V = x1 x2 _cons
matrix colnames V = x1 x2 _cons
estimates post b V
test x1
test x1 + 2*x2 = 3, notest
test x1 = x2, accumulate
test x1 = x1
