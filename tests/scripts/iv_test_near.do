* Two-stage least squares with x4 1e-4 of its length from the span of x1-x3
* (units.csv: n 200, values on multiples of 2^-18), x4 instrumented by xi.
* `test` of the four slopes must equal the model F: both are the Wald form
* of the slopes, which the posted V (conditioned near 1e8) cannot hold to
* more than a few digits. Exact values: fractions.Fraction on the stored
* doubles (2SLS, V = s2 (Xh'Xh)^-1, Wald F of the slopes over 4):
*   plain   rss 1005.0056643300397   F 13.558341468088445
*   [aw=w]  rss 6836.8556676412254   F 2.0358250465969534
* (test gave 13.55819053 and 2.03567516 from the posted V, 1.1e-5 and
* 7.4e-5 off.)
insheet using units.csv, comma double clear
gen double xi = x4 + mod(_n*7, 11)/8
regress y x1 x2 x3 x4 (x1 x2 x3 xi)
assert reldif(e(rss), 1005.0056643300397) < 1e-11
assert reldif(e(F), 13.558341468088445) < 1e-11
test x1 x2 x3 x4
assert r(df) == 4
assert reldif(r(F), 13.558341468088445) < 1e-11
regress y x1 x2 x3 x4 (x1 x2 x3 xi) [aw=w]
assert reldif(e(rss), 6836.8556676412254) < 1e-11
assert reldif(e(F), 2.0358250465969534) < 1e-11
test x1 x2 x3 x4
assert reldif(r(F), 2.0358250465969534) < 1e-11
