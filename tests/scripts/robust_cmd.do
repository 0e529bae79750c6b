* _robust: survey-design variances of posted results, against R's survey package
* The expected values come from R 4.2 with survey 4.1-1:
*   library(survey)
*   d <- data.frame(st=rep(1:2, each=6), psu=rep(c(1,1,2,2,3,3),2),
*     w=c(1,2,1,3,2,1,2,2,1,1,3,2), x=c(1,2,2,4,3,5,5,6,6,8,7,9),
*     y=c(3,5,4,8,7,10,9,12,11,15,13,17), fpc=rep(c(10,12),each=6),
*     sub=c(1,1,0,1,1,1,0,1,1,1,1,0))
*   X <- cbind(d$x,1); D <- solve(t(X) %*% diag(d$w) %*% X)     # the posted V
*   b <- D %*% t(X) %*% diag(d$w) %*% d$y                        # the posted b
*   ds <- svydesign(ids=~psu, strata=~st, weights=~w, data=d, nest=TRUE)
*   vcov(svyglm(y~x, ds))                                        # strata and PSUs
*   vcov(svyglm(y~x, update(ds, fpc=~fpc)))  with fpc=~fpc in svydesign
*   d$pid <- d$st*10 + d$psu
*   vcov(svyglm(y~x, svydesign(ids=~pid, weights=~w, data=d)))  # PSUs only
*   vcov(svyglm(y~x, svydesign(ids=~1, strata=~st, weights=~w, data=d)))
*   vcov(svymean(~y, subset(ds, sub==1)))                        # subpopulation mean
* svyglm lists (Intercept) first; the checks below take x first.
input st psu w x y fpc sub
1 1 1 1 3 10 1
1 1 2 2 5 10 1
1 2 1 2 4 10 0
1 2 3 4 8 10 1
1 3 2 3 7 10 1
1 3 1 5 10 10 1
2 1 2 5 9 12 0
2 1 2 6 12 12 1
2 2 1 6 11 12 1
2 2 1 8 15 12 1
2 3 3 7 13 12 1
2 3 2 9 17 12 0
end
gen pid = st*10 + psu
gen double sc = y - (1.7090909090909077*x + 1.2640692640692706)
program define postfit
    matrix b = (1.7090909090909077, 1.2640692640692706)
    matrix colnames b = x _cons
    matrix V = (0.0090909090909090887, -0.045454545454545449 \ -0.045454545454545449, 0.27489177489177485)
    matrix rownames V = x _cons
    matrix colnames V = x _cons
    estimates post b V
end
* e(V) against V[x,x], V[x,_cons], V[_cons,_cons]
program define chk
    matrix C = e(V)
    assert reldif(C[1,1], `1') < 1e-9 & reldif(C[1,2], `2') < 1e-9 & reldif(C[2,2], `3') < 1e-9
end

* strata and PSUs; a PSU number repeated in two strata counts twice
postfit
_robust sc [pw=w], strata(st) psu(psu)
chk 0.0019514199323150739 -0.01364956291379576 0.098729061018548905
assert r(N) == 12 & r(N_strata) == 2 & r(N_clust) == 6 & r(sum_w) == 21
assert "`e(vcetype)'" == "Robust" & "`e(clustvar)'" == "psu" & e(N_clust) == 6
assert _result(1) == 12 & _result(3) == 6

* with population totals of PSUs per stratum
postfit
_robust sc [pw=w], strata(st) psu(psu) fpc(fpc)
chk 0.001376628307949551 -0.0095976198327047211 0.069315438582390615

* PSUs without strata, cluster() in place of psu()
postfit
_robust sc [pw=w], psu(pid)
chk 0.0018528264165443538 -0.013168505649972727 0.096321320344924521
postfit
_robust sc [pw=w], cluster(pid)
chk 0.0018528264165443538 -0.013168505649972727 0.096321320344924521

* strata without PSUs: each observation its own PSU
postfit
_robust sc [pw=w], strata(st)
chk 0.002331253918228267 -0.012049561674769069 0.080921323011009239
assert r(N_clust) == 12

* the mean of a subpopulation: 9.375 = sum of w*y over sub / 16
matrix b = (9.375)
matrix colnames b = _cons
matrix V = (0.0625)
matrix rownames V = _cons
matrix colnames V = _cons
estimates post b V
gen double sm = y - 9.375
_robust sm [pw=w], strata(st) psu(psu) subpop(sub)
matrix C = e(V)
assert reldif(C[1,1], 0.56793212890624989) < 1e-9
assert r(N_sub) == 9 & r(sum_wsub) == 16

* without a design: n/(n-1) sum (w(y-m))^2 / W^2, as R's
*   vcov(svymean(~y, svydesign(ids=~1, weights=~w, data=d)))
* and the SRS variance W/(n-1) sum w(y-m)^2 / W^2, m = 206/21, W = 21
matrix b = (206/21)
matrix colnames b = _cons
matrix V = (1/21)
matrix rownames V = _cons
matrix colnames V = _cons
estimates post b V
gen double sa = y - 206/21
_robust sa [pw=w], vsrs(S)
matrix C = e(V)
assert reldif(C[1,1], 1.4404996795667346) < 1e-9
assert reldif(S[1,1], 1.4079571222428366) < 1e-9
local names : colnames S
assert "`names'" == "_cons"

* a user matrix in place of the results: replaced, results untouched
matrix D = (0.0090909090909090887, -0.045454545454545449 \ -0.045454545454545449, 0.27489177489177485)
matrix rownames D = x _cons
matrix colnames D = x _cons
_robust sc [pw=w], variance(D) strata(st) psu(psu)
assert reldif(D[1,1], 0.0019514199323150739) < 1e-9 & reldif(D[2,2], 0.098729061018548905) < 1e-9
matrix C = e(V)
assert reldif(C[1,1], 1.4404996795667346) < 1e-9

* frequency weights: r(N) is the sum of the weights
postfit
_robust sc [fw=w]
assert r(N) == 21 & r(sum_w) == 21 & r(N_clust) == 21

* an empty sample: success and r(N) = 0 only, the variance left alone
postfit
_robust sc if x > 100, strata(st)
assert r(N) == 0 & r(N_strata) == .
matrix C = e(V)
assert C[1,1] == 0.0090909090909090887

* a stratum with a single PSU: an error, or a zero variance with nofatal
postfit
capture _robust sc [pw=w] if st == 1 | psu == 1, strata(st) psu(psu)
assert _rc == 460
_robust sc [pw=w] if st == 1 | psu == 1, strata(st) psu(psu) nofatal
matrix C = e(V)
assert C[1,1] == 0 & C[2,2] == 0

* fpc totals below the number of sampled PSUs, a negative fpc
postfit
gen f2 = 2
capture _robust sc, strata(st) psu(psu) fpc(f2)
assert _rc == 462
replace f2 = -1
capture _robust sc, strata(st) psu(psu) fpc(f2)
assert _rc == 462

* option and input errors
capture _robust sc, minus(-1)
assert _rc == 198
capture _robust sc, srssubpop
assert _rc == 198
capture _robust sc, variance(nosuch)
assert _rc == 111
matrix b = (1, 2)
matrix colnames b = a:x b:x
matrix V = I(2)
matrix rownames V = a:x b:x
matrix colnames V = a:x b:x
estimates post b V
capture _robust sc
assert _rc == 198
_robust sc sm
estimates clear
capture _robust sc
assert _rc == 301

* under by, every group of an estimator given pweights gets the robust
* variance, and norobust is refused in each
sort st
quietly by st: regress y x [pw=w]
assert "`e(vcetype)'" == "Robust" & e(N) == 6
capture by st: regress y x [pw=w], norobust
assert _rc == 403
