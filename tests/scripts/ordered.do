* ologit, oprobit and mlogit: saved results, replay of their own results, refusals
set obs 20
gen x = mod(_n * 7, 11)
gen y = 1 + (_n > 6) + (_n > 13)
replace y = 3 in 2
replace y = 1 in 18
quietly ologit y x
assert e(N) == 20 & e(k_cat) == 3 & e(df_m) == 1 & "`e(chi2type)'" == "LR"
assert "`e(cmd)'" == "ologit" & "`e(predict)'" == "ologit_p" & "$S_E_cmd" == "ologit"
matrix c = e(cat)
assert c[1,1] == 1 & c[1,3] == 3
assert _b[_cut1] < _b[_cut2]
capture oprobit
assert _rc == 301
quietly oprobit y x
assert "`e(cmd)'" == "oprobit" & "`e(predict)'" == "oprobi_p"
* an offset makes the model test a Wald test
gen o = x / 10
quietly ologit y x, offset(o)
assert "`e(chi2type)'" == "Wald" & "`e(offset)'" == "o"
* mlogit: the base is the most frequent outcome, the first among equals
quietly mlogit y x
assert e(basecat) == 2 & e(ibasecat) == 2 & e(k_cat) == 3 & e(df_m) == 2
assert "`e(cmd)'" == "mlogit" & "`e(predict)'" == "mlogit_p"
quietly mlogit y x, basecategory(1) nocons
assert e(basecat) == 1 & e(df_m) == 2
capture mlogit y x, basecategory(5)
assert _rc == 111
capture ologit
assert _rc == 301
capture mlogit y x if y == 2
assert _rc == 148
* robust variances and score variables
gen g = mod(_n, 5)
quietly ologit y x, robust score(s0 s1 s2)
assert "`e(vcetype)'" == "Robust" & "`e(chi2type)'" == "Wald"
confirm variable s0 s1 s2
assert s1 == 0 if y == 3
quietly mlogit y x, cluster(g) score(m1 m2)
assert "`e(clustvar)'" == "g" & e(N_clust) == 5 & "`e(chi2type)'" == "Wald"
confirm variable m1 m2
