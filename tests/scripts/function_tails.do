* Probability functions keep their significant digits where the answer is
* small or large, and round() leaves a whole number alone.
* References by mpmath at 40 digits, p taken as the double it is:
*   invchi:    x with gammainc(df/2, x/2, inf, regularized=True) = p      (R's qchisq(p, df, lower=FALSE))
*   invfprob:  F with betainc(d2/2, d1/2, 0, d2/(d2+d1*F), regularized=True) = p   (R's qf(p, d1, d2, lower=FALSE))
*   invgammap: x with gammainc(a, 0, x, regularized=True) = p             (R's qgamma(p, a))
*   binorm:    quad(lambda x: npdf(x)*ncdf((k - r*x)/sqrt(1-r*r)), [-inf, h])   (h <= k)

near invchi(1,5e-8) 29.716785489763063 29.7 "invchi(1,5e-8)"
near invchi(3,1e-9) 44.841275330562401 44.8 "invchi(3,1e-9)"
near invchi(3,1e-5) 25.901749745662051 25.9 "invchi(3,1e-5)"
near invfprob(1,10,1e-7) 180.61778844326903 180.6 "invfprob(1,10,1e-7)"
near invfprob(2,100,5e-8) 19.982685542354152 20 "invfprob(2,100,5e-8)"
near invgammap(2,1e-9) 4.4722026230327640e-5 4.47e-5 "invgammap(2,1e-9)"
* 1 - (1 - 1e-6)^(1/100)
near invbinomial(100,1,1e-6) 1.0000004950003283e-8 1e-8 "invbinomial(100,1,1e-6)"

* atan(mpf(3)); the two binorm tails with the integral above.
near atan(3) 1.2490457723982544 1e-9 "atan(3)"
near binorm(-7.9,7.9,.3) 1.3945171466592643e-15 1.39e-15 "binorm(-7.9,7.9,.3)"
near binorm(-1,-2,-.9) 2.2604200102619489e-13 2.26e-13 "binorm(-1,-2,-.9)"

* Identifiers stored as doubles between 2^52 and 2^53 round to themselves.
set obs 4
gen double id = 4503599627370495 + 2*_n
gen double id0 = id
replace id = round(id,1)
assert id == id0
assert round(0.49999999999999994,1) == 0
assert round(2.5,1) == 3 & round(-2.5,1) == -2
