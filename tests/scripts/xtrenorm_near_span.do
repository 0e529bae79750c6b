* The random-effects linear fit with a covariate 9.3e-6 of its length from
* the span of the others (x3 = 0.5 x1 - zc + 1e-5 e, zc constant within
* panels): the column is kept, as R keeps it, and the fit reaches the
* maximum with every variance positive.
* re_near.csv: 20 panels of 4, written by R (set.seed(118); values on
* multiples of 2^-20). References: the closed-form panel likelihood
*   -(1/2) ((R2 - u R1^2 / F) / e + ln F + (n - 1) ln e + n ln(2 pi)),
*   u = sigma_u^2, e = sigma_e^2, F = n u + e,
* maximized by Newton in mpmath at 90 digits (central differences, h = 1e-35),
* started from lme4's lmer(yl ~ x1 + zc + x3 + (1 | id), REML = FALSE):
*   logLik(lmer)  -121.957601734        mpmath ll      -121.9576017340914
*   b: x1 -8135.07249793765, zc 16272.4740190168, x3 16271.6146423648,
*      _cons 0.914658514546292, sigma_u 0.357346076550168, sigma_e 1.060484747383
*   se (the inverse of the full observed information):
*      x1 6811.48141567, zc 13622.9037477, x3 13622.9107779, _cons 0.143928603897
*   Wald x1 zc x3: 62.1730310951
insheet using re_near.csv, comma double clear
gen one = 1
matrix b0 = (0, 0, 0, 0, 1, 1)
_XTRENORM yl x1 zc x3, i(id) w(one) b(b0) regress nolog
assert e(df_m) == 3
assert reldif(e(ll), -121.9576017340914) < 1e-10
assert reldif(_b[x1], -8135.07249793765) < 1e-7
assert reldif(_b[zc], 16272.4740190168) < 1e-7
assert reldif(_b[x3], 16271.6146423648) < 1e-7
assert reldif(_b[_cons], 0.914658514546292) < 1e-9
assert reldif(abs(_b[_lnsigu]), 0.357346076550168) < 1e-7
assert reldif(abs(_b[_lnsige]), 1.060484747383) < 1e-7
assert reldif(_se[x1], 6811.48141567) < 1e-5
assert reldif(_se[zc], 13622.9037477) < 1e-5
assert reldif(_se[x3], 13622.9107779) < 1e-5
assert reldif(_se[_cons], 0.143928603897) < 1e-5
test x1 zc x3
assert r(df) == 3 & reldif(r(chi2), 62.1730310951) < 1e-5

* Without a constant, two dummies that make it up (g1 = mod(_n, 2), g2 = 1 - g1):
* the same likelihood maximized the same way (mpmath, from lmer(yl ~ 0 + x1 +
* zc + x3 + g1 + g2 + (1 | id), REML = FALSE), whose logLik is -121.760506853):
*   mpmath ll -121.76050685294427
*   b: x1 -7590.93789746267, zc 15184.2071923076, x3 15183.3474335201,
*      g1 0.838668126709355, g2 0.988249505711651
*   se: x1 6847.09576838, x3 13694.1405913, g1 0.188315786067, g2 0.186064897071
*   Wald of all five: 98.0626219832
gen g1 = mod(_n, 2)
gen g2 = 1 - g1
matrix b0 = (0, 0, 0, 0, 0, 1, 1)
_XTRENORM yl x1 zc x3 g1 g2, i(id) w(one) b(b0) regress nolog noconstant
assert e(df_m) == 5
assert reldif(e(ll), -121.76050685294427) < 1e-10
assert reldif(_b[x1], -7590.93789746267) < 1e-7
assert reldif(_b[zc], 15184.2071923076) < 1e-7
assert reldif(_b[x3], 15183.3474335201) < 1e-7
assert reldif(_b[g1], 0.838668126709355) < 1e-9
assert reldif(_b[g2], 0.988249505711651) < 1e-9
assert reldif(_se[x1], 6847.09576838) < 1e-5
assert reldif(_se[x3], 13694.1405913) < 1e-5
assert reldif(_se[g1], 0.188315786067) < 1e-5
assert reldif(_se[g2], 0.186064897071) < 1e-5
assert reldif(e(chi2), 98.0626219832) < 1e-5
