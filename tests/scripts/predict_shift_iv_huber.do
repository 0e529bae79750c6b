* The linear prediction and its standard error after two-stage least
* squares without a constant, and the linear prediction after _huber, at a
* regressor 1e10 + u (u exact at that size): the means the fits read their
* columns about round at that size, and a prediction formed about them must
* not carry the rounding. Exact values from the stored doubles (Python,
* fractions.Fraction): with i = 1..41 (41 puts the mean of x1
* off a double),
*   u = (37i mod 23)/8 - 5/4; q = (11i mod 17)/32 + u; z = (5i mod 13)/16
*   g = 1 + i mod 4; y = (29i mod 31)/8 + u + g/2; f = 1 + 7i mod 3
*   x1 = 10^10 + u; dj = (g == j)
*   2SLS b = (X'PX)^-1 X'Py, V = s2 (X'PX)^-1, s2 = rss/(N - k),
*   P the projection on Z (frequency weights f in every sum and in N);
*   xb = x_7'b, stdp = sqrt(x_7'V x_7) at observation 7.
program define near
    args got want tol
    if !(abs(`got' - (`want')) <= `tol') {
        display "got " %20.0g `got' ", want " %20.0g `want'
        exit 9
    }
end

quietly set obs 41
gen double i = _n
gen double u = mod(i*37, 23)/8 - 5/4
gen double q = mod(i*11, 17)/32 + u
gen double z = mod(i*5, 13)/16
gen byte g = 1 + mod(i, 4)
gen double y = mod(i*29, 31)/8 + u + g/2
gen byte f = 1 + mod(i*7, 3)
gen double x1 = 1e10 + u
gen byte d1 = g == 1
gen byte d2 = g == 2
gen byte d3 = g == 3
gen byte d4 = g == 4
gen byte one = 1

* IV, dummies making up the constant: X = (x1 z d1-d4), Z = (q z d1-d4).
quietly regress y x1 z d1-d4 (q z d1-d4), noconstant
quietly _predict double xb, xb
quietly _predict double se, stdp
near xb[7] 3.1880055948953028 1e-9*se[7]
near se[7] .39224207474951395 1e-9*se[7]
drop xb se

* IV with a column of ones: X = (x1 z one), Z = (q z one).
quietly regress y x1 z one (q z one), noconstant
quietly _predict double xb, xb
quietly _predict double se, stdp
near xb[7] 2.7475872402373338 1e-9*se[7]
near se[7] .24469074675738892 1e-9*se[7]
drop xb se

* The same as the first with frequency weights f.
quietly regress y x1 z d1-d4 (q z d1-d4) [fw=f], noconstant
quietly _predict double xb, xb
quietly _predict double se, stdp
near xb[7] 3.3991577474491073 1e-9*se[7]
near se[7] .25858199497645817 1e-9*se[7]
drop xb se

* _huber after least squares keeps the fit's coefficients: xb is the OLS
* fit's, b = (X'X)^-1 X'y, X = (x1 z one) and X = (x1 z d1-d4). The
* tolerance is 1e-9 of the standard error of the prediction.
quietly regress y x1 z
quietly _predict double e, residuals
quietly _huber e one
quietly _predict double xb, xb
quietly _predict double se, stdp
near xb[7] 2.7508000537166883 1e-9*se[7]
drop e xb se

quietly regress y x1 z d1-d4, noconstant
quietly _predict double e, residuals
quietly _huber e one
quietly _predict double xb, xb
quietly _predict double se, stdp
near xb[7] 3.1940657728221371 1e-9*se[7]
drop e xb se

* _XTRENORM reads its covariates about their means and in units of their
* spread, so the fit on x1 = 1e10 + u is the fit on u itself, which has no
* shift to lose: its xb and stdp are the reference, and those after the fit
* on x1 agree to 1e-9 of stdp (with a constant, without one where dummies
* or a column of ones make it up).
gen int id = 1 + int((i - 1)/4)
program define same_xt
    args vars start
    matrix b0 = (`start')
    quietly _XTRENORM y x1 `vars' i(id) w(one) b(b0) regress nolog
    quietly _predict double a_xb, xb
    quietly _predict double a_se, stdp
    matrix b0 = (`start')
    quietly _XTRENORM y u `vars' i(id) w(one) b(b0) regress nolog
    quietly _predict double b_xb, xb
    quietly _predict double b_se, stdp
    gen double r1 = abs(a_xb - b_xb)/b_se
    gen double r2 = abs(a_se - b_se)/b_se
    quietly summarize r1
    scalar m1 = r(max)
    quietly summarize r2
    if !(m1 <= 1e-9 & r(max) <= 1e-9 & r(N) == _N) {
        display "`vars': xb off " m1 ", stdp off " r(max)
        exit 9
    }
    drop a_xb a_se b_xb b_se r1 r2
end
same_xt "z d2," "0, 1, 1, 1, 1, 1"
same_xt "z d1-d4, nocons" "0, 1, 1, 1, 1, 1, 1, 1"
same_xt "z one, nocons" "0, 1, 1, 1, 1"
