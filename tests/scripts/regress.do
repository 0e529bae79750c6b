* regress: the IV and robust headers, display options, replay, refusals
insheet using iv.csv, comma double
regress y x1 x2 (z1 z2 x2), cluster(g)
assert e(N_clust) == 4 & e(df_r) == 3
assert "`e(model)'" == "iv" & "`e(clustvar)'" == "g"
regress, noheader eform(ratio) level(90)
regress y x1 x2, hc3 noheader
assert "`e(vcetype)'" == "Robust HC3"
quietly regress y x1 x2 [fw=w]
assert e(N) == 20 & _result(1) == 20 & _result(5) == 17
assert "`e(wtype)'" == "fweight" & "`e(depvar)'" == "y"
gen byte hi = y > 2
quietly logit hi x1
capture regress
assert _rc == 301
capture regress y x1 x2 (z1)
assert _rc == 481
capture regress y x1 x2 [iw=w], robust
assert _rc == 101
