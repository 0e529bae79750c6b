* _svy: survey means, totals and ratios, against R's survey package
* The expected values come from R 4.2 with survey 4.1-1:
*   library(survey)
*   e <- data.frame(v=c(2,4,3,5,6,8,7,9), w=c(1,2,1,2,3,1,2,1),
*                   s=c(1,1,1,1,2,2,2,2), p=c(1,1,2,2,3,3,4,4))
*   svymean(~v, svydesign(ids=~p, strata=~s, weights=~w, data=e))
*   d <- data.frame(st=rep(1:2, each=6), psu=rep(c(1,1,2,2,3,3),2),
*     w=c(1,2,1,3,2,1,2,2,1,1,3,2), x=c(1,2,2,4,3,5,5,6,6,8,7,9),
*     y=c(3,5,4,8,7,10,9,12,11,15,13,17), fpc=rep(c(10,12),each=6),
*     g=c(1,2,0,1,2,1,0,2,1,2,1,1))
*   d$pid <- d$st*10 + d$psu
*   ds <- svydesign(ids=~psu, strata=~st, weights=~w, data=d, nest=TRUE)
*   svymean(~y, ds); svytotal(~y, ds); svyratio(~y, ~x, ds); svymean(~x+y, ds)
*   svymean(~y, svydesign(ids=~psu, strata=~st, weights=~w, fpc=~fpc, data=d, nest=TRUE))
*   svyby(~y, ~g, subset(ds, g > 0), svymean, covmat=TRUE)
*   svymean(~y, svydesign(ids=~pid, weights=~w, data=d))         # and svytotal
*   svymean(~y, svydesign(ids=~1, weights=~w, data=d))           # and svytotal
*   svytotal(~y, svydesign(ids=~1, strata=~st, weights=~w, data=d))
* and the SRS variances by their closed forms, W = 21, m = 206/21:
*   W/(12-1)*sum(d$w*(d$y-m)^2) for the total, the same over W^2 for the mean
program define near
    assert reldif(`1', `2') < 1e-9
end

* the example of five strata-and-PSU lines: 72/13, four PSUs, two strata
input v w s p
2 1 1 1
4 2 1 1
3 1 1 2
5 2 1 2
6 3 2 3
8 1 2 3
7 2 2 4
9 1 2 4
end
_svy v [pw=w], strata(s) psu(p)
near r(estimate) 72/13
assert r(N) == 8 & r(N_psu) == 4 & r(N_strata) == 2 & r(N_pop) == 13 & r(errcode) == 0
near r(Var) 0.091383354924547452
assert _result(8) == r(estimate)
* a stratum with one PSU is refused; no option accepts it
capture _svy v [pw=w] if p != 4, strata(s) psu(p)
assert _rc == 460
drop _all

input st psu w x y fpc g
1 1 1 1 3 10 1
1 1 2 2 5 10 2
1 2 1 2 4 10 0
1 2 3 4 8 10 1
1 3 2 3 7 10 2
1 3 1 5 10 10 1
2 1 2 5 9 12 0
2 1 2 6 12 12 2
2 2 1 6 11 12 1
2 2 1 8 15 12 2
2 3 3 7 13 12 1
2 3 2 9 17 12 1
end
gen pid = st*10 + psu

* mean, total and ratio under strata and PSUs
_svy y [pw=w], strata(st) psu(psu)
near r(estimate) 206/21
near r(Var) 1.0800232413449127
assert r(N_psu) == 6
_svy y [pw=w], strata(st) psu(psu) type(t)
near r(estimate) 206
near r(Var) 1893.9999999999995
_svy y x [pw=w], strata(st) psu(psu) type(r)
near r(estimate) 1.9619047619047618
near r(Var) 0.00095377543307572277
_svy y [pw=w], strata(st) psu(psu) fpc(fpc)
near r(Var) 0.79971745311881337

* groups of the varlist: two means and a ratio, K = 3, in varlist order
_svy (x y) (y x) [pw=w], strata(st) psu(psu) type(m r) b(B) variance(VV)
assert colsof(B) == 3 & rowsof(VV) == 3
near B[1,1] 5
near B[1,2] 206/21
near B[1,3] 1.9619047619047618
near VV[1,1] 0.34467120181405886
near VV[2,1] 0.60727783176762751
near VV[2,2] 1.0800232413449127
near VV[3,3] 0.00095377543307572277
capture _svy (x y) (y x) [pw=w]
assert _rc == 198
capture _svy x y x [pw=w], type(r)
assert _rc == 198
capture _svy x y [pw=w], type(q)
assert _rc == 198

* subpopulations by a group variable: 0 is in the sample but in no group
_svy y [pw=w], strata(st) psu(psu) by(g) nby(2) b(B) variance(VV) obs(O) npop(P)
assert r(N) == 12 & r(N_psu) == 6 & r(N_by) == 2 & colsof(B) == 2
near B[1,1] 11
near B[1,2] 9
near VV[1,1] 3.1487603305785119
near VV[2,1] -1.4805194805194801
near VV[2,2] 1.714285714285714
assert O[1,1] == 6 & O[1,2] == 4 & P[1,1] == 11 & P[1,2] == 7
replace g = 3 in 1
capture _svy y [pw=w], by(g) nby(2)
assert _rc == 198
replace g = 1.5 in 1
capture _svy y [pw=w], by(g) nby(2)
assert _rc == 198
replace g = . in 1
_svy y [pw=w], by(g) nby(2)
assert r(N) == 11
replace g = 1 in 1
capture _svy y, nby(2)
assert _rc == 198

* PSUs without strata; neither strata nor PSUs
_svy y [pw=w], psu(pid)
near r(Var) 2.850947907507674
assert r(N_strata) == 1 & r(N_psu) == 6
_svy y [pw=w], psu(pid) type(t)
near r(Var) 2670.3999999999992
_svy y [pw=w]
near r(Var) 1.4404996795667349
assert r(N_psu) == 12
_svy y [pw=w], type(t) vsrs(*)
near r(Var) 1509.4545454545453
near r(Var_srs) 620.90909090909099
_svy y [pw=w], strata(st) type(t)
near r(Var) 1082.7999999999997

* the SRS variance of a mean, into a matrix
_svy y [pw=w], strata(st) psu(psu) vsrs(S)
near S[1,1] 1.4079571222428366
near r(Var_srs) 1.4079571222428366

* one unweighted variable without options: s^2/N, var(d$y)/12 in R
_svy y
near r(Var) 1.5833333333333333
assert r(N_psu) == r(N) & r(N_strata) == 1

* an fpc rate of 0.25 in every stratum: each stratum's part times 0.75;
* the SRS variance times 1 - N/N_pop whatever the values
gen rate = 0.25
_svy y [pw=w], strata(st) psu(psu) fpc(rate) vsrs(*)
near r(Var) 0.75*1.0800232413449127
near r(Var_srs) 1.4079571222428366*(1-12/21)
replace rate = 0.3 in 1
capture _svy y [pw=w], strata(st) psu(psu) fpc(rate)
assert _rc == 462

* a group of means whose weights are all zero, a zero denominator
gen w0 = cond(g == 2, 0, w)
_svy y [pw=w0], by(g) nby(2) b(B) variance(VV)
assert r(errcode) == 3 & B[1,2] > 1e98 & VV[2,2] == 0 & VV[2,1] == 0
gen z0 = 0
_svy y z0 [pw=w], type(r)
assert r(errcode) == 4 & r(estimate) > 1e98

* an empty sample: success and r(N) = 0 only
_svy y if y > 100
assert r(N) == 0 & r(N_psu) == .
capture _svy y [pw=w], variance(1bad)
assert _rc == 198
