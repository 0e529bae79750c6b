* _GEEUC and _GEERC: working-correlation parameters from residuals, and the matrix built from them
input id t e w
1 1 1 1
1 2 2 1
1 3 -1 1
2 1 .5 2
2 2 1 2
3 1 2 1
end
* Exchangeable: each panel's mean product of pairs (-1/3 and 1/2) summed;
* with fixsing the weighted sums (-1 + 2 x .5); one-observation panels add nothing.
_GEEUC e w, a(rho) ty(exchan) l(e) by(id) b(0) n(3)
assert reldif(rho, 1/6) < 1e-12
_GEEUC e w, a(rho) ty(exchan) l(e) by(id) b(0) n(3) fixsing
assert rho == 0
* Lag sums divided by weight x pairs per panel; lags as long as a panel add nothing.
_GEEUC e w, a(L) ty(statm) l(e) by(id) b(2) n(3)
assert rowsof(L) == 1 & colsof(L) == 3
assert reldif(L[1,1], 6.3125) < 1e-12 & L[1,2] == .25 & L[1,3] == -1
_GEEUC e w, a(L) ty(arm) l(e) by(id) b(1) n(3) fixsing
assert L[1,1] == 12.5 & L[1,2] == 1 & L[1,3] == 0
* Unstructured: weighted products by position pair, scaled by total weight / pair weight.
_GEEUC e w, a(U) ty(unstr) l(e) by(id) t(t) b(2) n(3)
assert U[1,1] == 5.5 & U[2,1] == 4 & U[1,2] == 4 & U[3,1] == -4 & U[2,2] == 8 & U[3,3] == 4
* Structures without parameters compute nothing.
scalar keep = 7
_GEEUC e w, a(keep) ty(indep) l(e) by(id) b(0) n(3)
assert keep == 7
* Refusals: positions beyond n (no result written), t() needed, counts and ranges.
capture _GEEUC e w, a(V) ty(nonst) l(e) by(id) t(t) b(2) n(2)
assert _rc == 9651
capture matrix list V
assert _rc == 111
capture _GEEUC e w, a(V) ty(nonst) l(e) by(id) b(2) n(3)
assert _rc == 198
capture _GEEUC e, a(V) ty(exchan) l(e) by(id) b(0) n(3)
assert _rc == 102
capture _GEEUC e w t, a(V) ty(exchan) l(e) by(id) b(0) n(3)
assert _rc == 103
capture _GEEUC e w, a(V) ty(exchan) l(e) by(id) n(3)
assert _rc == 198
capture _GEEUC e w, a(V) ty(exchan) l(e t) by(id) b(0) n(3)
assert _rc == 198

* _GEERC writes both triangles and a unit diagonal.
matrix R = J(3, 3, 9)
scalar rho = .4
_GEERC, c(exchan) a(rho) r(R) n(3)
assert R[1,2] == .4 & R[3,1] == .4 & R[2,2] == 1
scalar drop rho
_GEERC, c(exchan) a(rho) r(R) n(3)
assert R[1,2] == 0 & R[1,1] == 1
matrix L = (9, .5, .25)
_GEERC, c(statm) a(L) r(R) n(3) b(2)
assert R[1,2] == .5 & R[2,3] == .5 & R[1,3] == 0
_GEERC, c(statm) a(L) r(R) n(3) b(1)
assert R[1,2] == 0
_GEERC, c(arm) a(L) r(R) n(3)
assert R[1,3] == .25 & R[3,1] == .25
matrix U = (1, 1.3, -2 \ 1.3, 1, .2 \ -2, .2, 1)
_GEERC, c(unstr) a(U) r(R) n(3)
assert R[1,2] == 1 & R[2,1] == 1 & R[1,3] == -1 & R[2,3] == .2
_GEERC, c(nonst) a(U) r(R) n(3) b(2)
assert R[1,3] == 0 & R[1,2] == 1
* Fixed structures and a missing order leave r() as it was.
matrix R = J(3, 3, 9)
_GEERC, c(fixed) a(U) r(R) n(3)
_GEERC, c(unstr) a(U) r(R)
assert R[1,2] == 9
* Missing matrices, and shapes that do not fit the order, are refused before writing.
capture _GEERC, c(unstr) a(nosuch) r(R) n(3)
assert _rc == 111
capture _GEERC, c(exchan) a(rho) r(nosuch) n(3)
assert _rc == 111
capture _GEERC, c(unstr) a(L) r(R) n(3)
assert _rc == 503
capture _GEERC, c(arm) a(L) r(R) n(4)
assert _rc == 503
capture _GEERC, c(nonst) a(U) r(R) n(3) b(-1)
assert _rc == 503
capture _GEERC, a(U) r(R) n(3)
assert _rc == 198
assert R[1,2] == 9
