* Estimators whose sums overflow refuse with "numerical overflow" (1400)
* instead of printing tables of missing values, and leave no results.
set obs 40
generate y = mod(_n, 2)
generate x = _n / 10 + mod(_n, 3)
generate g = mod(_n, 4)
generate id = int((_n - 1) / 4) + 1
generate one = 1
generate double big = 1e300 * x
generate w = 1

program define refuses
    quietly regress y x
    capture `0'
    check _rc == 1400
    check "`e(cmd)'" == ""
    check e(N) == .
end

refuses anova big g
refuses anova y g big, continuous(big)
refuses regress y big
refuses logit y big
refuses _qreg big x

* oneway and the correlation sums of the GEE steps post no estimates:
* their own results must not be left behind.
capture oneway big g
check _rc == 1400
check r(N) == .
capture _GEEUC big one, a(rho) ty(exchan) l(big) by(id) b(0) n(4)
check _rc == 1400
capture confirm scalar rho
check _rc != 0

* The random-effects fit: an outcome or a regressor that overflows the
* panel sums.
matrix b0 = (0, 1, 1, 1)
refuses _XTRENORM big x, i(id) w(one) b(b0) regress nolog
refuses _XTRENORM y big, i(id) w(one) b(b0) regress nolog

* The Kalman filter's likelihood terms; the state matrices stay as given.
drop _all
set obs 10
generate double t = _n
generate double y = 1e300 * _n
generate double yhat = .
generate double mse = .
generate double llf = .
sort t
char _dta[_TStvar] t
matrix F = (1)
matrix Z = (0)
matrix Q = (1)
matrix b = (0)
matrix H = (1)
matrix xi = (0)
matrix R = (1)
matrix P = (1)
matrix colnames b = _cons
capture _kalman1 yhat mse llf : y F Z Q b H xi Z R P
check _rc == 1400
check xi[1,1] == 0 & P[1,1] == 1
