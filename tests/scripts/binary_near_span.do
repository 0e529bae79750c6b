* Logit and probit with a column near the span of the others keep their
* digits in the robust and cluster variances, in the plain and [fw]
* variances without a constant, and in `test`. binary_near.csv holds three
* designs (17 digits); the expected values are those of the likelihood
* maximised at 60 digits from the stored doubles, with the observed
* information, the sandwich with n/(n-1) (clusters: G/(G-1)) and the
* slopes' Wald statistic (on the sandwich for the robust model tests): binary_near_span.files/make_binary.py prints them.

* relnear a b what: a equals b within 1e-8 of b's size.
program define relnear
    args a b what
    if !(abs(`a' - `b') <= 1e-8 * abs(`b')) {
        display "`what': " %24.17g `a' " where " %24.17g `b' " is expected"
        exit 9
    }
end

* ses "fit" x1 x2 x3 _cons: the standard errors of the fit just run.
program define ses
    args fit s1 s2 s3 s4
    relnear _se[x1] `s1' "`fit' se x1"
    relnear _se[x2] `s2' "`fit' se x2"
    relnear _se[x3] `s3' "`fit' se x3"
    if "`s4'" != "" {
        relnear _se[_cons] `s4' "`fit' se _cons"
    }
end

insheet using binary_near.csv, comma double clear

* x2 is 1.5e-3 x1 shifted by 1e10: its stored values sit 1e-3 from the span
preserve
quietly keep if design == 95
* sqrt(diag(sandwich(X, y, b, V, "logit", one group per observation)))
quietly logit yb x1 x2 x3, robust
ses "logit, robust" 800.38766414563304875 533611.29827672479131 0.35086053882176910094 5336112982767247.917
* wald(b, Vr, 3)
relnear e(chi2) 4.4421153441965223257 "logit, robust: model chi2"
* sqrt(diag(sandwich(X, y, b, V, "logit", g4)))
quietly logit yb x1 x2 x3, cluster(g4)
assert e(N_clust) == 4
ses "logit, cluster" 750.6036610407649695 500494.70995494272913 0.27562356978943960275 5004947099549427.31
* the same with "probit"
quietly probit yb x1 x2 x3, robust
ses "probit, robust" 488.87754513720746051 325928.87283629439788 0.2039527575740770643 3259288728362943.985
relnear e(chi2) 4.7846000229576848079 "probit, robust: model chi2"
quietly probit yb x1 x2 x3, cluster(g4)
ses "probit, cluster" 463.66605312082504592 309161.05352609779489 0.16058046880178747378 3091610535260977.9715
* one cluster: no robust variance, after a note
quietly logit yb x1 x2 x3 if g4 == 1, cluster(g4)
assert _se[x1] == . & _se[_cons] == .
restore

* no constant: x3 is 1e-6 from the span of x1 and x2
preserve
quietly keep if design == 235
* design(235, names, False, "logit"): sqrt(diag(V)), then wald(b, V, 3)
quietly logit yb x1 x2 x3, noconstant
ses "logit, noconstant" 79970.629485788506922 0.079970622027491380093 7997061910.9833339633
quietly test x1 x2 x3
relnear r(chi2) 7.7135927355568501898 "logit, noconstant: test"
* wald(b, sandwich(X, y, b, V, "logit", one group per observation), 3)
quietly logit yb x1 x2 x3, noconstant robust
relnear e(chi2) 8.360640525976955858 "logit, noconstant robust: model chi2"
* design(235, names, False, "probit", weighted=True)
quietly probit yb x1 x2 x3 [fw=w], noconstant
ses "probit [fw], noconstant" 35281.940360742318535 0.035281937480988879297 3528193663.4140378478
quietly test x1 x2 x3
relnear r(chi2) 13.936983511332865868 "probit [fw], noconstant: test"
restore

* with a constant: x5 is 1e-6 from the span, x2 at 1e6 (x1 is one value)
preserve
quietly keep if design == 27
* design(27, ["x2", "x3", "x4", "x5"], True, link): wald(b, V, 4)
quietly logit yb x1 x2 x3 x4 x5
quietly test x2 x3 x4 x5
relnear r(chi2) 6.4674262217628648173 "logit: test"
quietly probit yb x1 x2 x3 x4 x5
quietly test x2 x3 x4 x5
relnear r(chi2) 7.1210190943505935432 "probit: test"
restore
