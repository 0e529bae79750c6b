* _GEEBT: the accumulated matrices of one step, the working correlation on each
* panel's positions, the score and the refusals
input id t y eta
1 1 1 0
1 3 2 0
2 1 3 0
2 2 5 0
end
gen byte one = 1
global S_X_link identity
global S_X_mvar gauss
global S_X_corr exchan
global S_X_con 1
matrix b = (0)
matrix R = (1, .5, .25 \ .5, 1, .5 \ .25, .5, 1)
* Constant only: xx is the sum over panels of 1' inv(R on the panel's
* positions) 1, 2/1.25 for positions 1 and 3 and 2/1.5 for 1 and 2; the
* right-hand side the same sums with y.
_GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3) t(t)
assert rowsof(A) == 1 & rowsof(B) == 1 & colsof(B) == 1
assert reldif(A[1,1], 2/1.25 + 2/1.5) < 1e-12
assert reldif(B[1,1], 3/1.25 + 8/1.5) < 1e-12
* Independence uses X' alone.
global S_X_corr indep
_GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3) t(t)
assert A[1,1] == 4 & B[1,1] == 11
* Per-observation weights in coefficient mode.
gen double w = 2
_GEEBT, mui(eta) N(one) by(id) wvar(w) depv(y) xx(A) xy(B) b1(b) R(R) n(3) t(t)
assert A[1,1] == 8 & B[1,1] == 22
* Variance mode: xy is K x K, the scale accumulator is added to, and
* score() receives inv(R) f on the panel's positions, also under independence.
scalar acc = 1
gen double sc = .
_GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3) t(t) phi(acc) score(sc)
assert rowsof(B) == 1 & colsof(B) == 1 & B[1,1] == 9 + 64
assert acc == 1 + 5/2 + 34/2
assert reldif(sc[1], .5/.9375) < 1e-12 & reldif(sc[2], 1.75/.9375) < 1e-12
assert reldif(sc[3], .5/.75) < 1e-12 & reldif(sc[4], 3.5/.75) < 1e-12
* The log link writes the mean into mui(); a power of 1e-16 is the log link.
global S_X_link power
global S_X_pow 1e-16
global S_X_mvar poiss
replace eta = .5
_GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3) t(t)
assert reldif(eta, exp(.5)) < 1e-7

* Refusals.
global S_X_link identity
global S_X_mvar gauss
capture noisily _GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3) t(t) phi(nosuch)
assert _rc == 111
global S_X_mvar Gauss
capture _GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3)
assert _rc == 198
global S_X_mvar gauss
global S_X_con 0
capture _GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3)
assert _rc == 198
global S_X_con 1
matrix bc = (0 \ 0)
capture _GEEBT t, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(bc) R(R) n(3)
assert _rc == 503
capture _GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(0)
assert _rc == 198
capture _GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R)
assert _rc == 198
capture _GEEBT, mui(eta) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3)
assert _rc == 198
capture _GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3) nosuch
assert _rc == 198
* A panel longer than n: too many values.
capture noisily _GEEBT, mui(eta) N(one) by(one) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3)
assert _rc == 134
* Positions outside 1..n, repeated or out of order are refused.
replace t = 4 in 2
capture noisily _GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3) t(t)
assert _rc == 9651
replace t = 1 in 2
capture _GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3) t(t)
assert _rc == 9651
replace t = 3 in 2
* A working correlation that is singular on a panel's positions is an error.
global S_X_corr exchan
matrix R = J(3, 3, 1)
capture noisily _GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3) t(t)
assert _rc == 506
* A mean that overflows: estimates diverging.
matrix R = I(3)
global S_X_link log
global S_X_mvar poiss
replace eta = 710 in 3
capture noisily _GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3) t(t)
assert _rc == 430

* A step that fails leaves what it writes as it was: the matrices, the scale
* accumulator, the means in mui() and the scores. The singular working
* correlation is found on the second panel, after the first was added.
global S_X_link log
global S_X_corr exchan
matrix R = (1, .5, .25 \ .5, 1, .5 \ .25, .5, 1)
replace eta = .5
replace sc = 7
scalar acc = 1
_GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3) t(t) phi(acc) score(sc)
matrix A0 = A
matrix B0 = B
local acc0 = acc
replace eta = .5
replace sc = 7
matrix R = (1, 1, .25 \ 1, 1, .5 \ .25, .5, 1)
capture noisily _GEEBT, mui(eta) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(3) t(t) phi(acc) score(sc)
assert _rc == 506
assert mreldif(A, A0) == 0 & mreldif(B, B0) == 0
assert acc == `acc0'
assert eta == .5 & sc == 7
