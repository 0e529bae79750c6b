* factor asks the data which variables take one value: a variable whose
* stored values differ, however little beside its mean (a = 1e10 + 1e-4*z,
* b = 1e15 + 8*z), has a variance and stays in the analysis; a variable of
* one value is dropped. Eigenvalues of the correlation matrix of q, r and
* a (or b), from the same doubles in Python: the covariances exact with
* fractions.Fraction, the eigenvalues by mpmath.eigsy at 40 digits:
*   z=float(t*7%11)/11  e=(float(t*4049%39953)-19976)/11533
*   q=(float(t*7919%40009)-20004)/11550+z  r=(float(t*6007%39989)-19994)/11544+e
program define near
    args got want tol
    assert abs(`got' - (`want')) <= `tol' * abs(`want')
end

quietly set obs 40
gen double t = _n
gen double z = mod(t*7, 11)/11
gen double e = (mod(t*4049, 39953) - 19976)/11533
gen double q = (mod(t*7919, 40009) - 20004)/11550 + z
gen double r = (mod(t*6007, 39989) - 19994)/11544 + e
gen double a = 1e10 + 1e-4*z
gen double b = 1e15 + 8*z
gen double c = 1e15

quietly factor q r a, pc
near r(lambda1) 1.2828744205156568 1e-9
near r(lambda2) 1.0107268947251206 1e-9
near r(lambda3) 0.70639868475922255 1e-9

quietly factor q r b, pc
near r(lambda1) 1.2836932272897126 1e-9
near r(lambda2) 1.0066908514876529 1e-9
near r(lambda3) 0.70961592122263449 1e-9

* c takes one value: it is dropped, and q and r are analysed alone.
factor q r c, pc
assert r(lambda3) == .
