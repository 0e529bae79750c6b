* cox: ties methods, saved results, created variables, weights and by
input t d x1 x2 s t0 w cl
1 1 0.5 1 1 0 1 1
2 1 1.2 0 1 0 2 1
2 1 -0.3 1 1 0 1 2
3 1 0.8 0 1 1 3 2
3 0 1.5 1 2 0 1 3
3 1 -1 1 2 0.5 2 3
4 1 0.2 0 1 2 1 4
5 0 0.9 0 2 0 1 4
5 1 -0.7 1 1 1 2 5
6 1 1.1 0 2 3 1 5
7 0 0.3 1 1 0 1 6
8 1 -0.4 0 2 2 2 6
end
* saved results of a fit with ties
quietly cox t x1 x2, dead(d) efron
assert "`e(cmd)'" == "cox" & "`e(depvar)'" == "t" & "`e(predict)'" == "cox_p"
assert "`e(ties)'" == "efron" & "`e(method)'" == "efron" & "`e(chi2type)'" == "LR"
assert "$S_E_cmd" == "cox" & "$S_E_depv" == "t" & "`e(strata)'" == "" & "$S_E_svn" == ""
assert e(N) == 12 & e(df_m) == 2 & reldif(e(chi2), 2*(e(ll) - e(ll_0))) < 1e-12
assert reldif(e(r2_p), 1 - e(ll)/e(ll_0)) < 1e-12
* (strata of s and cl leave a risk set of one or two, where x1 orders every
* failure and the fit has no maximum; strata of s and a constant do not)
gen one = 1
quietly cox t x1 x2, dead(d) strata(s one) t0(t0) exactp
assert "`e(strata)'" == "s one" & "$S_E_svn" == "s one" & "`e(t0)'" == "t0" & "$S_E_t0" == "t0"
assert "`e(method)'" == "partial"
* e(sample) holds the sample; an observation out of it gets missing residuals
quietly cox t x1 x2 if _n != 4, dead(d) mgale(m) esr(sc*)
assert e(sample) == (_n != 4)
assert m == . & sc1 == . & sc2 == . if _n == 4
assert m != . & sc1 != . if _n != 4
drop m sc1 sc2
* a covariate dropped as collinear (of z = 2 x1 the later one listed, here
* x1) keeps its residual variable, missing; the others are filled under
* their own names
gen z = 2 * x1
quietly cox t z x1 x2, dead(d) esr(f*) schoenfeld(g*) scaledsch(h*)
matrix K = e(b)
local kept : colnames K
assert "`kept'" == "z x2"
quietly cox t x1 x2, dead(d) esr(e1 e2) schoenfeld(s1 s2) scaledsch(c1 c2)
assert f2 == . & g2 == . & h2 == .
assert reldif(f1, 2 * e1) < 1e-6 & reldif(f3, e2) < 1e-6
assert reldif(g1, 2 * s1) < 1e-6 & reldif(g3, s2) < 1e-6 & reldif(h1, c1 / 2) < 1e-6 if d
drop z f1 f2 f3 g1 g2 g3 h1 h2 h3 e1 e2 s1 s2 c1 c2
* without ties in the failure times all four methods agree and e(ties) is none
quietly cox t x1 x2 if _n != 3 & _n != 6, dead(d)
local b = _b[x1]
local ll = e(ll)
assert "`e(ties)'" == "none" & "`e(method)'" == "breslow"
program define same
    quietly cox t x1 x2 if _n != 3 & _n != 6, dead(d) `1'
    assert reldif(_b[x1], `2') < 1e-7 & reldif(e(ll), `3') < 1e-9 & "`e(ties)'" == "none"
end
same efron `b' `ll'
same exactp `b' `ll'
same exactm `b' `ll'

* the martingale residuals of each stratum sum to zero at the Breslow maximum
quietly cox t x1 x2, dead(d) strata(s) mgale(m) basesurv(S) basehazard(h) basechazard(H)
summarize m if s == 1, meanonly
assert abs(r(sum)) < 1e-6
summarize m if s == 2, meanonly
assert abs(r(sum)) < 1e-6
* censored observations: no hazard contribution, survival and cumulative hazard of their time
assert h == . & S != . & H != . if d == 0
assert h != . if d == 1
* the last failure of stratum 2 has the whole risk set failing: survival drops to 0
assert S == 0 & h == 1 if _n == 12
drop m S h H
* frequency weights of 2 leave b and the unweighted scores as without weights
quietly cox t x1 x2, dead(d) esr(u1 u2)
gen two = 2
quietly cox t x1 x2 [fw=two], dead(d) esr(v1 v2)
assert e(N) == 24 & "`e(wtype)'" == "fweight"
assert reldif(u1, v1) < 1e-6 & reldif(u2, v2) < 1e-6
drop u1 u2 v1 v2
* exactm: a failure of weight 2 counts as a tied pair, as the expanded data have it
preserve
quietly cox t x1 x2 [fw=w], dead(d) exactm
scalar b = _b[x1]
scalar ll = e(ll)
expand w
quietly cox t x1 x2, dead(d) exactm
assert reldif(_b[x1], b) < 1e-7 & reldif(e(ll), ll) < 1e-9
restore
* the robust variance's score variables vanish with the command
quietly describe
local nvar = r(k)
quietly cox t x1 x2, dead(d) robust
assert "`e(vcetype)'" == "Robust" & "`e(chi2type)'" == "Wald"
quietly describe
assert r(k) == `nvar'
quietly cox t x1 x2, dead(d) cluster(cl)
assert e(N_clust) == 6 & "`e(clustvar)'" == "cl"
* a failed fit leaves no created variable and clears the results
capture cox t x1 x2 in 1, dead(d) mgale(m) basesurv(S)
assert _rc == 2000
capture confirm variable m
assert _rc == 111
capture cox
assert _rc == 301
* id(): a subject's records follow each other in time
gen id = _n
quietly cox t x1, dead(d) id(id)
assert "`e(tvid)'" == "id" & "$S_E_tvid" == "id"
quietly cox t x1, dead(d) tvid(id)
assert "`e(tvid)'" == "id"
* string strata, id and cluster variables group as their numeric codes do
gen str3 ss = "s" + string(s)
gen str3 sid = "i" + string(id)
gen str3 scl = "c" + string(cl)
quietly cox t x1 x2, dead(d) strata(s) id(id) cluster(cl)
scalar b = _b[x1]
scalar se = _se[x1]
quietly cox t x1 x2, dead(d) strata(ss) id(sid) cluster(scl)
assert reldif(_b[x1], b) < 1e-12 & reldif(_se[x1], se) < 1e-12 & "`e(strata)'" == "ss"
* the shuffle draws from the shared random index stream: the same sortseed, the same fit
set sortseed 12
quietly cox t x1 x2, dead(d) exactm
scalar b = _b[x1]
set sortseed 12
quietly cox t x1 x2, dead(d) exactm
assert _b[x1] == b
* under by the created variables are made and filled in the last group only
sort s
by s: cox t x1, dead(d) mgale(mg) nolog
assert (mg != .) == (s == 2)
capture by s: cox
assert _rc == 190
* Risk scores that span many orders of magnitude: x1 orders every failure,
* so the partial likelihood rises toward 0 without a maximum (R's coxph
* stops at -4.2e-09 on the first data) and the fit says so.
drop _all
input t d x1 x2 x5 x8
-1.093969941139221 0 -1.233643174171448 -.6583710312843323 -.0975548624992371 1.953313708305359
.3670809268951416 1 .3014337718486786 -1.700496315956116 -.1976163387298584 -.7849584221839905
.1453980356454849 1 -1.545904755592346 -.1912733465433121 1.250681042671204 -.6400359272956848
.2657780945301056 1 .138908639550209 1.272184133529663 -1.571216702461243 -.9740304946899414
.4794085025787354 1 1.133267760276794 .0549849234521389 .4563997387886047 .7082468271255493
end
capture cox t x1 x2 x5 x8, dead(d)
assert _rc == 430
drop _all
input t d x w
3 1 .7397 1
1 1 -.5912 2
5 0 2.9693 3
1 1 .6966 2
1 1 .4203 2
end
* The tied failures at 1 hold the smallest values of their risk set, and so
* does the failure at 3: the exact marginal likelihood rises toward 0 as b
* falls without end, and there is no fit to post (it was posted with ll 0
* and a missing variance).
capture cox t x [iw=w], dead(d) exactm
assert _rc == 430

* Strings where numbers are needed are a type mismatch.
generate str3 s = "1"
capture cox t s, dead(d)
assert _rc == 109
capture cox t x, dead(s)
assert _rc == 109

* A likelihood beyond double range (1,800 tied failures before 1,200
* survivors) is an error, and nothing is posted.
drop _all
set obs 3000
generate t = 1
generate d = _n <= 1800
generate x = mod(_n, 7) / 7
capture cox t x, dead(d) exactm
assert _rc == 1400
assert "`e(cmd)'" == ""
