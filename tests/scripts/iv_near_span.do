* Two-stage least squares reads the one column decision: an excluded
* instrument z3 and a regressor x2 each 1e-5 (relative) from the span of the
* others are kept, as a remainder of 1e-5 > 1e-7 keeps a column. Exact
* values: Python's fractions.Fraction on the same doubles,
*   z1=(float(t*7919%40009)-20004)/11550  z2=(float(t*6007%39989)-19994)/11544
*   w1=(float(t*5003%39971)-19985)/11539  u=(float(t*4049%39953)-19976)/11533
*   v=(float(t*3011%39937)-19968)/11528
*   b=(B'A^-1 B)^-1 B'A^-1 Z'y, A=Z'Z, B=Z'X; rss=sum (y-Xb)^2; V=rss/(N-k) (B'A^-1 B)^-1
* The cross-products square the columns' condition (1e10 here); the fit
* takes the first stage, the projections' cross-products and the second
* stage from sums held to twice a double's precision, so the values hold
* to 1e-11 (the fit that drops the column is 1.6e-3 and more away).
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
near e(rss) 56.727140494861708 1e-11
near _b[x1] 2.0607828238610519 1e-11
near _se[x1] 0.12091214517317769 1e-11

* X = [x1 x2 w1 1], Z = [w1 z1 z2 v 1]
quietly regress y x1 x2 w1 (w1 z1 z2 v)
assert e(df_m) == 3
near e(rss) 56.746556954329897 1e-11
near _b[x1] -201.19970133529279 1e-11
near _se[x1] 13466.990335012542 1e-11
near _b[_cons] 0.96122257826243884 1e-11

* The same fit three ways: with the system's constant, with the user's
* constant (hascons) and without a constant on a column of ones among the
* regressors and the instruments. The columns make up the constant in the
* last two, so each is the fit with a constant taken about the means and
* must keep z3 as the first does. Exact values as above, with
* w = 1 + t mod 3 (fw: sums weighted by w, V = rss/(sum w - k) (B'A^-1 B)^-1;
* aw: w scaled to sum to N, V = rss/(N - k) (B'A^-1 B)^-1);
* F = b[x1]^2 / V[x1,x1] for X = [x1 1], Z = [z1 z2 z3 1]. b, rss, V and F
* hold to 1e-11 in every form. The fits that drop z3 or the constant's column
* are 4e-4 and more away.
gen byte one = 1
gen double wt = 1 + mod(t, 3)
* chk checks the last fit; c names the constant's coefficient, F is read
* where the fit has a constant (with hascons too).
program define chk
    args c b1 b2 v11 v12 v22 rss f
    matrix V = e(V)
    near _b[x1] `b1' 1e-11
    near _b[`c'] `b2' 1e-11
    near V[1,1] `v11' 1e-11
    near V[1,2] `v12' 1e-11
    near V[2,2] `v22' 1e-11
    near e(rss) `rss' 1e-11
    if "`f'" != "" {
        near e(F) `f' 1e-11
        assert e(df_m) == 1
    }
end
* b = [x1 constant], V = [1,1 1,2 2,2], rss, F: from the Python lines above
local r0 1.973997769076681 1.1969699387974093 0.028354615328708872 -0.0003408133933805951 0.03410284522429934 118.66364567256467
local f0 137.42620547471728
local r1 1.952614102214745 1.21080864903083 0.01333069250130515 -0.0001120488566006226 0.016097129342373246 227.9220154937121
local f1 286.0092850986256
local r2 1.952614102214745 1.21080864903083 0.027121064054379442 -0.00022796146687712872 0.032749332110345565 113.96100774685605
local f2 140.58083504847698
quietly regress y x1 (z1 z2 z3)
chk _cons `r0' `f0'
quietly regress y x1 one (z1 z2 z3 one), hascons
chk one `r0' `f0'
quietly regress y x1 one (z1 z2 z3 one), noconstant
chk one `r0'
quietly regress y x1 (z1 z2 z3) [fw=wt]
chk _cons `r1' `f1'
quietly regress y x1 one (z1 z2 z3 one) [fw=wt], hascons
chk one `r1' `f1'
quietly regress y x1 one (z1 z2 z3 one) [fw=wt], noconstant
chk one `r1'
quietly regress y x1 (z1 z2 z3) [aw=wt]
chk _cons `r2' `f2'
quietly regress y x1 one (z1 z2 z3 one) [aw=wt], hascons
chk one `r2' `f2'
quietly regress y x1 one (z1 z2 z3 one) [aw=wt], noconstant
chk one `r2'
* The robust variance of the three forms: the sandwich on the projections
* with meat sum e^2 xh xh' and N/(N - k), V[x1,x1] = 0.02435560857260391
* (Fraction, as above).
quietly regress y x1 (z1 z2 z3), robust
near _se[x1]^2 0.02435560857260391 1e-11
quietly regress y x1 one (z1 z2 z3 one), hascons robust
near _se[x1]^2 0.02435560857260391 1e-11
assert _b[_cons] == 0
quietly regress y x1 one (z1 z2 z3 one), noconstant robust
near _se[x1]^2 0.02435560857260391 1e-11
* The cluster variance (clusters cl, the meat summed over them, factor
* G/(G - 1) (N - 1)/(N - k)), unweighted and with [aw]: V[x1,x1], V[x1,_cons]
* (Fraction, as above, cl = 1 + t mod 6).
gen byte cl = 1 + mod(t, 6)
quietly regress y x1 (z1 z2 z3), cluster(cl)
matrix V = e(V)
near V[1,1] 0.037121830825616958 1e-11
near V[2,1] -0.0043178928274559391 1e-11
quietly regress y x1 (z1 z2 z3) [aw=wt], cluster(cl)
matrix V = e(V)
near V[1,1] 0.054244938284574835 1e-11
near V[2,1] -0.01069065864644596 1e-11
* An instrument 1e-6 from the others' span (z6 = z1 + z2 + 1e-6 v): the
* cross-products' condition is 1e12.
gen double z6 = z1 + z2 + 1e-6*v
quietly regress y x1 (z1 z2 z6)
matrix V = e(V)
near _b[x1] 1.9739977690764203 1e-11
near V[1,1] 0.028354615328711554 1e-11
near e(rss) 118.66364567257163 1e-11
near e(F) 137.426205474668 1e-11
* The regressor shifted by 1e8 (xs = x1 + 1e8, the stored doubles), with the
* system's constant and without one on the column of ones: b, V, rss.
gen double xs = x1 + 1e8
quietly regress y xs (z1 z2 z3)
matrix V = e(V)
near _b[xs] 1.9739977713926318 1e-11
near _b[_cons] -197399775.94229323 1e-11
near V[1,1] 0.02835461531158999 1e-11
near V[2,1] -2835461.5314998124 1e-11
near V[2,2] 283546153184062.62 1e-11
near e(rss) 118.6636453339717 1e-11
near e(F) 137.42620588015203 1e-11
quietly regress y xs one (z1 z2 z3 one), noconstant
matrix V = e(V)
near _b[xs] 1.9739977713926318 1e-11
near _b[one] -197399775.94229323 1e-11
near V[1,1] 0.02835461531158999 1e-11
near V[2,1] -2835461.5314998124 1e-11
near V[2,2] 283546153184062.62 1e-11
near e(rss) 118.6636453339717 1e-11
* Its robust and cluster variances, and the Wald F of xs (b^2 / V[1,1]):
* the sandwich on the projections as above, the projected xs near 1e8.
* Without a constant the projections are read about their means as with
* one, so the shift adds no rounding of its size to the meat (it left
* 1e-9 and 9e-9 of V[1,1] at 1e8).
quietly regress y xs one (z1 z2 z3 one), noconstant robust
matrix V = e(V)
near V[1,1] 0.02435560852381817 1e-11
near V[2,1] -2435560.854319395 1e-11
near V[2,2] 243556085625697.31 1e-11
quietly test xs
near r(F) 159.99054992415381 1e-11
quietly regress y xs one (z1 z2 z3 one), noconstant cluster(cl)
matrix V = e(V)
near V[1,1] 0.037121830793904464 1e-11
near V[2,1] -3712183.0837083394 1e-11
near V[2,2] 371218308802623.19 1e-11
quietly test xs
near r(F) 104.96969352338418 1e-11
