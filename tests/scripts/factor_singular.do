* factor, ml: a correlation matrix that is singular has eigenvalues 0 after
* scaling by any uniquenesses, so its likelihood is finite nowhere and there
* is no fit: the command is refused and posts nothing. A regular set of the
* same data fits as before. Data: R's mtcars, written by
*   write.csv(mtcars[, c("mpg", "wt", "drat", "qsec", "hp", "cyl")],
*             "mtcars.csv", row.names=FALSE, quote=FALSE)
* R's factanal refuses the singular set ("system is computationally singular").
program define near
    * near value reference tolerance: absolute difference
    assert abs(`1' - (`2')) < `3'
end
insheet using mtcars.csv, comma double
gen double s = mpg + wt
* The regular set, against R 4:
*   f <- factanal(~mpg+wt+drat+qsec+hp, factors=1, data=mtcars,
*                 control=list(opt=list(factr=1, pgtol=0), lower=1e-4))
*   sum(1 - f$uniquenesses)                  # 3.01091720309
*   f$criteria[1] * (32 - 15/6 - 2/3)        # 30.6542631214
factor mpg wt drat qsec hp, ml factors(1)
near r(lambda1) 3.01091720309 1e-5
near r(chi2_1) 30.6542631214 1e-5
assert r(N) == 32 & r(k_f) == 1
* The collinear set: refused with the message, alone, after a fit and
* with two factors; no results remain to replay.
log using singular.log
capture noisily factor mpg wt s drat qsec hp, ml factors(1)
log close
assert _rc == 506
capture factor
assert _rc == 301
capture factor mpg wt s drat qsec hp, ml factors(2)
assert _rc == 506
* four observations of five variables: their correlation matrix has rank 3
capture factor mpg wt drat qsec hp in 1/4, ml
assert _rc == 506
capture factor
assert _rc == 301
quietly infix str60 line 1-60 using singular.log, clear
count if line == "matrix not positive definite"
assert r(N) == 1
count if line == "(collinear variables specified)"
assert r(N) == 1

* A sum of two variables whose correlation matrix rounding leaves barely
* positive (its smallest eigenvalue 1e-16 of the largest): no uniquenesses
* give it a likelihood with a maximum, and it is refused as singular before
* any fit. Made in R 4 by
*   set.seed(1); n <- 50; x <- rnorm(n); z <- rnorm(n); u <- rnorm(n)
*   y <- .6*x + .5*z + .4*u + rnorm(n); s5 <- x + z; s6 <- x + z + 1e-6*rnorm(n)
*   write.csv(format(data.frame(x, z, u, y, s5, s6), digits=17), "barely.csv",
*             row.names=FALSE, quote=FALSE)
* factanal(d[, 1:5], factors=1) refuses it ("system is computationally
* singular: reciprocal condition number = 4.87782e-17").
insheet using barely.csv, clear double
capture factor x z u y s5, ml factors(1)
assert _rc == 506
capture factor
assert _rc == 301
* Without the sum the same data fit, and so does s6, 1e-6 of its length
* off the others' span: its smallest eigenvalue is 1.6e-13 of the largest
* and R's solve(cor(d[, c(1:4, 6)])) inverts it (rcond 1.09e-13).
factor x z u y, ml factors(1)
assert r(N) == 50
quietly factor x z u y s6, ml factors(1)
assert r(N) == 50
