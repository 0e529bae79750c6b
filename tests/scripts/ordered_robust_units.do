* Robust and cluster variances, model tests and predictions after ologit,
* oprobit and mlogit with x1 and x3 near 1e10 and x3 1e-5 (relative) from
* the span of x1, x2 and the constant (ordered_robust_units.files/ordrob.csv,
* made by make_ordrob.py). Reference values: exact_ordrob.py, Newton's method
* at 80 digits on the stored doubles to the maximum, V = -H^-1, the sandwich
* V M V times n/(n-1) (w s s' summed with frequency weights, w^2 s s' with
* sampling weights) or, by cluster, V (sum of S S') V times G/(G-1). Formed
* from a variance in the data's terms, the sandwich loses the digits of the
* near-span direction (the model test was half its value), the index
* after mlogit loses the shift's digits (with a constant, or without one
* where dummies make it up), and the standard error of the ordered fits'
* index, read from the posted V, cancels ten digits.

* relnear a b r what: a equals b within r of b's size.
program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %20.0g `a' " where " %20.0g `b' " is expected"
        exit 9
    }
end

insheet using ordrob.csv, comma double clear

ologit y x1 x2 x3, robust
matrix V = e(V)
relnear sqrt(el(V,1,1)) 14667.917139488436 1e-8 "ologit robust: se[x1]"
relnear sqrt(el(V,2,2)) 7333.9662919158778 1e-8 "ologit robust: se[x2]"
relnear sqrt(el(V,3,3)) 14667.945376918528 1e-8 "ologit robust: se[x3]"
relnear sqrt(el(V,4,4)) 1603491395.6867665 1e-8 "ologit robust: se[_cut1]"
relnear e(chi2) 60.528725655568914 1e-8 "ologit robust: model chi2"
quietly test x1 x2 x3
relnear r(chi2) 60.528725655568914 1e-8 "ologit robust: test"
tempvar xb sp
_predict double `xb', xb
_predict double `sp', stdp
relnear `xb'[1] 8969139575.7872724 1e-10 "ologit robust: xb[1]"
relnear `sp'[1] 1603491395.7925638 1e-9 "ologit robust: stdp[1]"
relnear `sp'[2] 1603491395.8070622 1e-9 "ologit robust: stdp[2]"
drop `xb' `sp'

oprobit y x1 x2 x3 [fw=fw], cluster(cl)
assert e(N_clust) == 20 & e(N) == 405
matrix V = e(V)
relnear sqrt(el(V,1,1)) 8584.647975138474 1e-8 "oprobit [fw] cluster: se[x1]"
relnear sqrt(el(V,3,3)) 8584.6849887648987 1e-8 "oprobit [fw] cluster: se[x3]"
relnear sqrt(el(V,5,5)) 1063262477.2841604 1e-8 "oprobit [fw] cluster: se[_cut2]"
relnear e(chi2) 58.152305728381897 1e-8 "oprobit [fw] cluster: model chi2"
_predict double `sp', stdp
relnear `sp'[1] 1063262477.2821029 1e-9 "oprobit [fw] cluster: stdp[1]"
relnear `sp'[2] 1063262477.3336905 1e-9 "oprobit [fw] cluster: stdp[2]"
drop `sp'

* Sampling weights weight the scores and count no observations.
ologit y x1 x2 x3 [pw=fw]
matrix V = e(V)
relnear sqrt(el(V,1,1)) 15042.221981045425 1e-8 "ologit [pw]: se[x1]"
relnear sqrt(el(V,6,6)) 1688779102.5422172 1e-8 "ologit [pw]: se[_cut3]"
relnear e(chi2) 49.519996740894046 1e-8 "ologit [pw]: model chi2"

* Outcome 1 is the base; the equations are those of outcomes 2 and 3.
mlogit ym x1 x2 x3
tempvar x2b x3b pr
_predict double `x2b', xb
_predict double `x3b', xb outcome(3)
_predict double `pr', outcome(2)
relnear `x2b'[1] -0.49364076572728195 1e-9 "mlogit: xb 2[1]"
relnear `x2b'[2] 0.11898770489572997 1e-9 "mlogit: xb 2[2]"
relnear `x3b'[1] 0.59497598717138015 1e-9 "mlogit: xb 3[1]"
relnear `x3b'[2] -0.29389630898249647 1e-9 "mlogit: xb 3[2]"
relnear `pr'[1] 0.17830293323033742 1e-9 "mlogit: Pr(2)[1]"
drop `x2b' `x3b' `pr'

mlogit ym x1 x2 x3, cluster(cl)
assert e(N_clust) == 20
matrix V = e(V)
relnear sqrt(el(V,1,1)) 22198.619856904301 1e-8 "mlogit cluster: se[2:x1]"
relnear sqrt(el(V,4,4)) 1939827624.5042948 1e-8 "mlogit cluster: se[2:_cons]"
relnear sqrt(el(V,7,7)) 15279.89914540797 1e-8 "mlogit cluster: se[3:x3]"
relnear sqrt(el(V,8,8)) 2193691324.6751532 1e-8 "mlogit cluster: se[3:_cons]"
relnear e(chi2) 33.364277813836402 1e-8 "mlogit cluster: model chi2"
quietly test x1 x2 x3
relnear r(chi2) 33.364277813836402 1e-8 "mlogit cluster: test"
_predict double `sp', stdp
_predict double `x3b', stdp outcome(3)
relnear `sp'[1] 0.45948167123910876 1e-8 "mlogit cluster: stdp 2[1]"
relnear `x3b'[2] 0.31295278240986518 1e-8 "mlogit cluster: stdp 3[2]"
drop `sp' `x3b'

* Without a constant, two dummies making it up beside x1 at 1e10: the
* sandwich is formed about x1's shift, which the dummies take up in their
* shares (formed in the data's terms it was missing).
gen byte g1 = mod(_n, 2)
gen byte g2 = 1 - g1
mlogit ym x1 x2 g1 g2, noconstant robust
matrix V = e(V)
relnear sqrt(el(V,1,1)) 0.22948823746437725552 1e-8 "mlogit dummies robust: se[2:x1]"
relnear sqrt(el(V,3,3)) 2294882374.6208967689 1e-8 "mlogit dummies robust: se[2:g1]"
relnear sqrt(el(V,6,6)) 0.17512091380439226491 1e-8 "mlogit dummies robust: se[3:x2]"
relnear e(chi2) 27.123479075229731216 1e-8 "mlogit dummies robust: model chi2"
_predict double `sp', stdp
relnear `sp'[1] 0.38227518279790483446 1e-8 "mlogit dummies robust: stdp 2[1]"
relnear `sp'[2] 0.31443000462785345728 1e-8 "mlogit dummies robust: stdp 2[2]"
_predict double `x2b', xb
_predict double `x3b', xb outcome(3)
_predict double `pr', outcome(2)
relnear `x2b'[1] -0.46532831859630887 1e-9 "mlogit dummies: xb 2[1]"
relnear `x2b'[2] -0.21745081329475922 1e-9 "mlogit dummies: xb 2[2]"
relnear `x3b'[1] 0.43672663010304598 1e-9 "mlogit dummies: xb 3[1]"
relnear `x3b'[2] -0.35885603816981092 1e-9 "mlogit dummies: xb 3[2]"
relnear `pr'[1] 0.19773789318526342 1e-9 "mlogit dummies: Pr(2)[1]"
relnear `pr'[2] 0.32143573843042669 1e-9 "mlogit dummies: Pr(2)[2]"
drop `sp' `x2b' `x3b' `pr'

* A single cluster leaves no robust variance: refused, as for any robust
* request, rather than posted as missing.
gen byte one = 1
capture ologit y x1 x2 x3, cluster(one)
assert _rc == 460
capture mlogit ym x1 x2 x3, cluster(one)
assert _rc == 460
