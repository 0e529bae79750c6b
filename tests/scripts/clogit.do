* clogit: notes on groups and regressors, refusals, replay and saved results
input g x y y2 z v w w2 o y0
1 0.5 1 1 1 0 1 1 0.1 0
1 1.5 0 1 1 0 1 1 0.1 0
1 -0.2 0 0 1 0 1 1 0.1 0
2 2.0 0 0 2 0 2 2 0.2 0
2 0.3 1 1 2 0 2 5 0.2 0
2 1.1 0 0 2 0 2 2 0.2 0
3 0.7 0 1 3 1 3 3 0.3 0
3 -1.0 0 1 3 2 3 3 0.3 0
3 0.4 0 1 3 3 3 3 0.3 0
4 1.3 0 0 4 0 1 1 0.4 0
4 -0.6 0 0 4 0 1 1 0.4 0
4 0.9 1 1 4 0 1 1 0.4 0
end
* group 3 has no positive outcome; z is constant within groups and v varies only inside group 3
clogit y x z v, group(g) nolog nodisplay
assert e(N) == 9 & e(df_m) == 1 & "`e(group)'" == "g" & "`e(cmd)'" == "clogit"
assert "`e(depvar)'" == "y" & "`e(predict)'" == "clogit_p"
assert e(sample) == (g != 3)
assert abs(e(ll_0) + 3 * ln(3)) < 1e-12
* two positives in group 1; group 3 is all positive and dropped
clogit y2 x, group(g) nolog nodisplay
* frequency weights: dropped groups and observations are weighted counts
clogit y x [fw=w], group(g) nolog nodisplay
assert e(N) == 12
* an offset constant within groups leaves the fit
clogit y x, group(g) offset(o) nolog nodisplay
assert "`e(offset)'" == ""
* refusals
capture noisily clogit y x [fw=w2], group(g)
assert _rc == 407
capture noisily clogit y0 x, group(g)
assert _rc == 2000
capture noisily clogit y x if _n == 1, group(g)
assert _rc == 2000
capture noisily clogit y x
assert _rc == 100
capture noisily clogit y x, group(g) bogus
assert _rc == 198
capture noisily clogit y x [aw=w], group(g)
assert _rc == 101
* replay of its own results only
quietly clogit y x, strata(g)
clogit, nodisplay
quietly logit y x
capture noisily clogit
assert _rc == 301
