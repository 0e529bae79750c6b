* Two-stage least squares reads the one column decision: an excluded
* instrument z3 and a regressor x2 each 1e-5 (relative) from the span of the
* others are kept, as a remainder of 1e-5 > 1e-7 keeps a column. Exact
* values: Python's fractions.Fraction on the same doubles,
*   z1=(float(t*7919%40009)-20004)/11550  z2=(float(t*6007%39989)-19994)/11544
*   w1=(float(t*5003%39971)-19985)/11539  u=(float(t*4049%39953)-19976)/11533
*   v=(float(t*3011%39937)-19968)/11528
*   b=(B'A^-1 B)^-1 B'A^-1 Z'y, A=Z'Z, B=Z'X; rss=sum (y-Xb)^2; V=rss/(N-k) (B'A^-1 B)^-1
* The fit solves its cross-products, whose condition is the square of the
* columns': 1e10 here, so the values hold to some units in 1e-6 (the fit
* that drops the column is 1.6e-3 and more away).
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
gen double v = (mod(t*3011, 39937) - 19968)/11528
gen double x1 = z1 + 0.5*z2 + 0.3*w1 + 0.5*u
gen double y = 1 + 2*x1 - w1 + u
gen double z3 = z1 + z2 + 1e-5*v
gen double x2 = x1 + w1 + 1e-5*v

* X = [x1 w1 1], Z = [w1 z1 z2 z3 1]
quietly regress y x1 w1 (w1 z1 z2 z3)
near e(rss) 56.727140494861708 1e-6
near _b[x1] 2.0607828238610519 1e-6
near _se[x1] 0.12091214517317769 1e-6

* X = [x1 x2 w1 1], Z = [w1 z1 z2 v 1]
quietly regress y x1 x2 w1 (w1 z1 z2 v)
assert e(df_m) == 3
near e(rss) 56.746556954329897 1e-5
near _b[x1] -201.19970133529279 1e-5
near _se[x1] 13466.990335012542 1e-5
near _b[_cons] 0.96122257826243884 1e-6
