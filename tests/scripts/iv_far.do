* Two-stage least squares with a constant where one column lies far from
* zero (y at 1e14, the endogenous x1 at 1e12 with frequency weights, the
* exogenous w1 at 1e12 with analytic weights): b, the standard errors, rss
* and F hold to 1e-9 of the exact 2SLS values on the stored doubles. The
* residuals are formed about the means, so a column's size adds no
* rounding to them. Exact values: Python's fractions.Fraction on the same
* doubles (the data are rebuilt there by the same operations):
*   z1=(float(t*7919%40009)-20004)/11550  z2=(float(t*6007%39989)-19994)/11544
*   w1=(float(t*5003%39971)-19985)/11539  u=(float(t*4049%39953)-19976)/11533
*   X=[x1,w1,1], Z=[w1,z1,z2,1], W=diag(w); A=Z'WZ, B=Z'WX
*   b=(B'A^-1 B)^-1 B'A^-1 Z'Wy; rss=sum w(y-Xb)^2; V=rss/(N-3) (B'A^-1 B)^-1
*   F=b_s' inv(V_ss) b_s / 2 over the slopes; aweights scaled to sum to N
program define near
    args got want tol
    assert abs(`got' - (`want')) <= `tol' * abs(`want')
end

quietly set obs 60
gen double t = _n
gen double z1 = (mod(t*7919, 40009) - 20004)/11550
gen double z2 = (mod(t*6007, 39989) - 19994)/11544
gen double w1 = (mod(t*5003, 39971) - 19985)/11539
gen double u = (mod(t*4049, 39953) - 19976)/11533
gen double x1 = z1 + 0.5*z2 + 0.3*w1 + 0.5*u
gen double y = 1 + 2*x1 - w1 + u
gen double f = 1 + mod(t, 3)
gen double ys = y + 1e14
gen double x1s = x1 + 1e12
gen double w1s = w1 + 1e12

quietly regress ys x1 w1 (w1 z1 z2)
near e(rss) 56.859827564527272 1e-9
near _b[x1] 2.0592977723700585 1e-9
near _b[w1] -1.0289500613972327 1e-9
near _b[_cons] 100000000000000.97 1e-9
near _se[x1] 0.12110191335445465 1e-9
near _se[w1] 0.14105864606921403 1e-9
near _se[_cons] 0.13301281102144588 1e-9
near e(F) 145.82659682660864 1e-9

quietly regress y x1s w1 (w1 z1 z2) [fw=f]
near e(rss) 115.18296884352468 1e-9
near _b[x1s] 2.0522001847065607 1e-9
near _b[w1] -0.97821926910586854 1e-9
near _b[_cons] -2052200184705.5876 1e-9
near _se[x1s] 0.08577111162258208 1e-9
near _se[w1] 0.1004237389062658 1e-9
near _se[_cons] 85771111622.592072 1e-9
near e(F) 286.46887812890617 1e-9
* The prediction and its standard error, from the fit kept about the
* means: y - xb (xb = X b) in observations 1 and 2, sqrt(x' V x) in 1.
_predict double xb, xb
_predict double sp, stdp
gen double r = y - xb
near r[1] -1.1829407332563362 1e-9
near r[2] -0.90672546726363024 1e-9
near sp[1] 0.23604332986717022 1e-9
drop xb sp r

quietly regress y x1 w1s (w1s z1 z2) [aw=f]
near e(rss) 57.586873304070252 1e-9
near _b[x1] 2.0522232890222121 1e-9
near _b[w1s] -0.97823040721698284 1e-9
near _b[_cons] 978230407217.95581 1e-9
near _se[x1] 0.12288074479442211 1e-9
near _se[w1s] 0.14387087465726861 1e-9
near _se[_cons] 143870874657.23334 1e-9
near e(F) 139.57310813682358 1e-9

* Robust (HC1) variances, the residuals and the projected regressors read
* about the means: V = n/(n-k) (X'PX)^-1 (sum e^2 xh xh') (X'PX)^-1 with
* xh = Z A^-1 B (the rows of PX); for least squares Z = X.
gen double z1s = z1 + 1e14
quietly regress ys x1 w1, robust
near _se[x1] 0.080656133615384734 1e-9
near _se[w1] 0.12971578262748909 1e-9
quietly regress ys x1 w1 (w1 z1 z2), robust
near _se[x1] 0.12130948190313937 1e-9
near _se[w1] 0.13874896437041476 1e-9
quietly regress y x1 w1 (w1 z1s z2), robust
near _se[x1] 0.12120534092559954 1e-9
near _se[w1] 0.13880249466386221 1e-9
