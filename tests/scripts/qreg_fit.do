* _qreg against R's quantreg on a recorded sample (sample.csv), with
*   f <- rq(y ~ x1 + x2, tau = tau, data = d[, weights = w])
*   coef(f); 2 * sum([w *] resid(f) * (tau - (resid(f) < 0)))
* sum_adev is twice the check-function sum: w(+) = 2q and w(-) = 2(q - 1).
insheet using sample.csv, comma double
program define near
    args have want
    if reldif(`have', `want') > 1e-9 {
        display "`have' is not near `want'"
        exit 9
    }
end
program define fit
    args q b1 b2 b3 adev wgt
    quietly _qreg y x1 x2 `wgt', quantile(`q')
    near _b[x1] `b1'
    near _b[x2] `b2'
    near _b[_cons] `b3'
    near r(sum_adev) `adev'
    assert r(convcode) == 1 & r(N) == 60 & r(df_m) == 2 & r(q) == `q'
end
fit .25 0.0371269792437145 -0.0813073738721595 0.980856751987776 169.820505193046
fit .5 0.58472760999021 -0.168027205876941 0.59498395324358 178.607397024725
fit .9 0.251212987432582 1.61527793457509 6.61016058119859 77.3269466352268
fit .25 0.165344520256552 0.255629237504914 0.300132895262611 215.70568296633 [aw=w]
fit .5 0.686869747989608 0.09838339184328 0.281212310596113 227.634216203676 [aw=w]
fit .9 0.480455816547784 1.1590569104874 4.7754185203424 99.6071419898003 [aw=w]
