* _huber: the sandwich variance of regression results, against R's sandwich package
* The expected values come from R 4.2 with sandwich 3.0-2:
*   library(sandwich)
*   d <- data.frame(y=c(3,5,4,8,7,10,9,12,11,15), x=c(1,2,2,4,3,5,5,6,6,8),
*                   id=c(1,1,2,2,2,3,3,4,5,5), w=c(1,2,1,3,1,2,2,1,3,1))
*   f <- lm(y ~ x, d); fw <- lm(y ~ x, d, weights = w)
*   fe <- lm(y ~ x, d[rep(1:10, d$w), ])
*   vcovHC(f, type="HC0"); vcovCL(f, cluster=~id, type="HC0", cadjust=FALSE)
*   vcovHC(fw, type="HC0"); vcovHC(fe, type="HC0")
* each checked as V[x,x], V[x,_cons], V[_cons,_cons].
input y x id w
3 1 1 1
5 2 1 2
4 2 2 1
8 4 2 3
7 3 2 1
10 5 3 2
9 5 3 2
12 6 4 1
11 6 5 3
15 8 5 1
end
gen one = 1
program define chk
    matrix C = e(V)
    assert reldif(C[1,1], `1') < 1e-9 & reldif(C[2,1], `2') < 1e-9 & reldif(C[2,2], `3') < 1e-9
end

* without groups: the sum of a^2 x x' over the sample
quietly regress y x
gen double e = y - (_b[x]*x + _b[_cons])
_huber e one
chk 0.0029263159286978895 -0.012813237202771492 0.07724951163114159
assert "`e(cmd)'" == "_huber" & "`e(depvar)'" == "y"
* test uses the new variance as it stands
test x
assert reldif(r(F), _b[x]^2/_se[x]^2) < 1e-12
* replayed, with the eform title
_huber, eform(ratio)

* groups of adjacent observations
quietly regress y x
_huber e one, group(id)
chk 0.0013157448615386843 -0.0045097419128321053 0.022952119644007105

* sampling weights: scores and the bread weighted
quietly regress y x [aw=w]
gen double ew = y - (_b[x]*x + _b[_cons])
_huber ew one [pw=w]
chk 0.0038489034062046817 -0.015083990036908879 0.075625616279801466

* frequency weights without groups: each observation adds a^2 w x x'
quietly regress y x [fw=w]
_huber ew one [fw=w]
chk 0.0028580016715648274 -0.012082539732506647 0.061773047433337676

* a missing regressor leaves the observation out of every sum
quietly regress y x
replace x = . in 10
capture _huber e one
assert _rc == 0
matrix C = e(V)
assert reldif(C[1,1], 0.0029263159286978895) > 1e-6

* refusals: replay of other results, wrong varlists, unknown names
quietly regress y x
capture noisily _huber
assert _rc == 950
capture _huber e
assert _rc == 102
capture _huber e one y
assert _rc == 103
capture _huber e one, group(nosuch)
assert _rc == 111
estimates clear
capture _huber e one
assert _rc == 301
