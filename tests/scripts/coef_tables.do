* correlate, _coef after anova shows every coefficient; the copies of a
* multinomial fit's results are named outcome by outcome
drop _all
input y g z
1 1 1
2 1 0
4 2 1
5 2 0
9 3 1
7 3 0
end
quietly anova y g z
* vcov(lm(y ~ g + z)) in R with the last levels as the base: rows r0 to r5,
* the dropped levels' rows and columns zero
correlate, _coef covariance
drop _all
input x o
1 1
2 2
3 1
4 3
5 2
6 3
7 1
8 3
9 2
end
quietly mlogit o x
matrix B = e(b)
local names : colfullnames B
assert "`names'" == "2:x 2:_cons 3:x 3:_cons"
matrix V = e(V)
local names : rowfullnames V
assert "`names'" == "2:x 2:_cons 3:x 3:_cons"
* the table heads its rows and columns by outcome from the same names;
* r(rho): cov2cor(vcov(nnet::multinom(o ~ x))) in R
quietly correlate, _coef
assert abs(r(rho) - (-0.876233)) < 1e-5
