* _qreg: the iteration log, the saved results and the refusals
input y x w
1 0 1
2 1 1
3 0 2
4 1 1
100 0 1
end
_qreg y
assert _b[_cons] == 3 & r(sum_adev) == 101 & r(ic) == 2 & r(convcode) == 1
assert r(N) == 5 & r(sum_w) == 5 & r(df_m) == 0 & r(q) == .5
* The constant-only objective at the median, and the density from the
* residuals about sqrt(5) weight away: (2 sqrt(5) - 1) / 5 / (97 + 2).
assert r(q_v) == 3 & r(sum_rdev) == 101
assert r(j1_r) == 5 & r(j2_r) == 1 & reldif(r(f_r), (2*sqrt(5) - 1)/5/99) < 1e-12
assert _result(1) == 5 & _result(7) == 2 & _result(9) == 101 & _result(14) == 1
* Without weights q_v sits at position (n + 1) q, so for n = 4 at .5 the
* second value; with weights at the first running share of q.
_qreg y in 1/4, nolog
assert r(q_v) == 2
_qreg y [aw=w], nolog quantile(.6)
assert r(q_v) == 3 & r(sum_w) == 6
* df_m is K - 1 also without the constant.
_qreg y x, noconstant nolog
assert r(df_m) == 0 & r(N) == 5
* iterate(0): no iteration, the iteration limit as code, the first basis.
_qreg y, iterate(0)
assert r(convcode) == 3 & r(ic) == 0 & _b[_cons] == 1 & r(sum_adev) == 105
* Options without variables do nothing.
_qreg, quantile(.3)
* Refusals.
capture _qreg y, noconstant
assert _rc == 102
capture _qreg y, quantile(1.5)
assert _rc == 198
capture _qreg y, nosuch
assert _rc == 198
capture _qreg y in 1
assert _rc == 2000
