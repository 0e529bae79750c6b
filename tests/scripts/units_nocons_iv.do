* Two-stage least squares without a constant, where dummies make up the
* constant among both the regressors and the instruments: an endogenous
* regressor far from zero gives the fit of the same regressor near zero,
* every column kept. The unshifted fit is checked against R:
*   i <- 1:60; g <- 1 + i %% 4; z1 <- sin(i)*2 + ((i*7) %% 5)/5
*   x2 <- cos(i*1.3) + i %% 3; x3 <- ((i*11) %% 13)/6; u <- sin(i*2.7)
*   a <- 1 + z1 + 0.5*x2 + 0.8*u; y <- 2*a + x2 - 0.5*x3 + g + u + cos(i*0.9)
*   gdj <- as.numeric(g == j)
*   m <- AER::ivreg(y ~ 0 + a + x2 + x3 + gd1 + gd2 + gd3 + gd4 |
*                   z1 + x2 + x3 + gd1 + gd2 + gd3 + gd4)
program define near
    args got want tol
    assert abs(`got' - (`want')) <= `tol' * max(1, abs(`want'))
end

quietly set obs 60
gen double i = _n
gen int g = 1 + mod(i, 4)
gen double z1 = sin(i)*2 + mod(i*7, 5)/5
gen double x2 = cos(i*1.3) + mod(i, 3)
gen double x3 = mod(i*11, 13)/6
gen double u = sin(i*2.7)
gen double a = 1 + z1 + 0.5*x2 + 0.8*u
gen double y = 2*a + x2 - 0.5*x3 + g + u + cos(i*0.9)
gen byte gd1 = g == 1
gen byte gd2 = g == 2
gen byte gd3 = g == 3
gen byte gd4 = g == 4

quietly regress y a x2 x3 gd1-gd4 (z1 x2 x3 gd1-gd4), noconstant
* coef(m); sqrt(diag(vcov(m))); sum(resid(m)^2)
near _b[a] 1.983755343951213 1e-9
near _b[x2] 1.004587000833883 1e-9
near _b[gd4] 3.587458994402587 1e-9
near _se[a] .0937618028356178 1e-9
near _se[gd1] .3737010889375733 1e-9
near e(rss) 58.0960870356832 1e-9
assert e(df_m) == 7

* At each shift the regressor is a0 + s; a0 = xs - s is exact, so the fit
* on a0 is the same model. The coefficients agree to their last digits; the
* residual sum of squares (and with it the standard errors) and the
* prediction are summed from the posted coefficients, whose products with
* a regressor near s round at s times the slope's last place: 1e-7 of the
* spread at 1e10, hence 1e-6 there.
program define atshift
    args s
    gen double xs = a + `s'
    gen double a0 = xs - `s'
    quietly regress y a0 x2 x3 gd1-gd4 (z1 x2 x3 gd1-gd4), noconstant
    local b = _b[a0]
    local se = _se[a0]
    local bx2 = _b[x2]
    local sex3 = _se[x3]
    local b1 = _b[gd1]
    local rss = e(rss)
    local pr = _b[a0]*a0[7] + _b[x2]*x2[7] + _b[x3]*x3[7] + _b[gd1]*gd1[7] + _b[gd2]*gd2[7] + _b[gd3]*gd3[7] + _b[gd4]*gd4[7]
    quietly regress y xs x2 x3 gd1-gd4 (z1 x2 x3 gd1-gd4), noconstant
    assert e(df_m) == 7
    near _b[xs] `b' 1e-9
    near _se[xs] `se' 1e-6
    near _b[x2] `bx2' 1e-9
    near _se[x3] `sex3' 1e-6
    * The dummies' coefficients take up the shift times b[xs].
    assert abs(_b[gd1] + `s'*_b[xs] - `b1') <= 1e-8*`s'
    near e(rss) `rss' 1e-6
    quietly _predict p
    near p[7] `pr' 1e-6
    drop xs a0 p
end
atshift 1e6
atshift 1e7
atshift 1e8
atshift 1e9
atshift 1e10

* The outcome far from zero: at y + s the slopes are those of the fit on
* y0 = (y + s) - s (exact), and the dummies take up s. The outcome's mean
* goes to the dummies through the combination that makes up the constant,
* not through sums of its size. The residual sum of squares is formed with
* the outcome about its mean too (it was 8.8e-9 off at 1e9 when summed from
* the dummies' coefficients near s).
program define yshift
    args s
    gen double ys = y + `s'
    gen double y0 = ys - `s'
    quietly regress y0 a x2 x3 gd1-gd4 (z1 x2 x3 gd1-gd4), noconstant
    local b = _b[a]
    local bx2 = _b[x2]
    local bx3 = _b[x3]
    local se = _se[a]
    local b1 = _b[gd1]
    local rss = e(rss)
    quietly regress ys a x2 x3 gd1-gd4 (z1 x2 x3 gd1-gd4), noconstant
    near _b[a] `b' 1e-9
    near _b[x2] `bx2' 1e-9
    near _b[x3] `bx3' 1e-9
    near _se[a] `se' 1e-9
    assert abs(_b[gd1] - `s' - `b1') <= 1e-13*`s'
    near e(rss) `rss' 1e-9
    drop ys y0
end
yshift 1e6
yshift 1e9

* Robust and cluster variances at a regressor shifted by 1e8 (xs = a + 1e8
* as stored; clusters cl = 1 + i mod 5): the sandwich on the projections,
* V = B (sum e^2 xh xh') B N/(N - k) with B = (Xh'X)^-1, Xh = Z(Z'Z)^-1 Z'X
* (cluster: the meat over clusters of sum e xh, times G/(G - 1)(N - 1)/(N -
* k)), and the Wald F of xs and x3, exact in Python's fractions.Fraction on
* the same doubles (math.sin and math.cos as above). The projections are
* read about the instruments' means, so the dummies' share of 1e8 in the
* projection adds no rounding (it left 6e-10 of V[xs,xs] and 3e-9 of F).
program define relnear
    args got want
    assert abs(`got' - (`want')) <= 1e-11 * abs(`want')
end
gen byte cl = 1 + mod(i, 5)
gen double xs = a + 1e8
quietly regress y xs x2 x3 gd1-gd4 (z1 x2 x3 gd1-gd4), noconstant robust
matrix V = e(V)
relnear V[1,1] 0.0082638326466823609
relnear V[3,3] 0.052209013011183858
quietly test xs x3
relnear r(F) 243.2430072886502
quietly regress y xs x2 x3 gd1-gd4 (z1 x2 x3 gd1-gd4), noconstant cluster(cl)
matrix V = e(V)
relnear V[1,1] 0.0069820816606067241
relnear V[3,3] 0.026456250670248031
quietly test xs x3
relnear r(F) 539.02362152878027
* The outcome far from zero (y9 = y + 1e9 as stored, a unshifted): the
* scores are formed with the outcome about its mean and the coefficients in
* the fit's terms about it, the dummies carrying no share of 1e9 (the
* dummies' coefficients near 1e9 left 2e-8 of V[a,a]). Exact as above.
gen double y9 = y + 1e9
quietly regress y9 a x2 x3 gd1-gd4 (z1 x2 x3 gd1-gd4), noconstant robust
matrix V = e(V)
relnear V[1,1] 0.0082638326231098663
relnear V[3,3] 0.052209013755511187
quietly test a x3
relnear r(F) 243.24300942281965
quietly regress y9 a x2 x3 gd1-gd4 (z1 x2 x3 gd1-gd4), noconstant cluster(cl)
matrix V = e(V)
relnear V[1,1] 0.00698208129531041
relnear V[3,3] 0.026456250460904697
quietly test a x3
relnear r(F) 539.02367236890393
