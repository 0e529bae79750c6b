* logit and probit: notes, the classification table, replay and saved results
set obs 12
gen x = _n - 2
replace x = -200 in 1/2
gen y = 0
replace y = 1 in 4
replace y = 1 in 6/7
replace y = 1 in 9/10
replace y = 1 in 12
gen w = 1
replace w = 2 in 2
replace w = 2 in 5
replace w = 3 in 7
replace w = 2 in 10
* two failures far below the others are completely determined
quietly logit y x
assert e(N) == 12 & "`e(cmd)'" == "logit" & "`e(depvar)'" == "y" & "`e(predict)'" == "logit_p"
assert "$S_E_cmd" == "logit" & "$S_E_depv" == "y" & "`e(chi2type)'" == "LR"
logit, nocoef tabulate
* analytic weights: the counts are observations, with the weighted counts beside them
quietly logit y x [aw=w]
assert "`e(wtype)'" == "aweight"
logit, nocoef tab
* frequency weights: weighted counts
quietly logit y x [fw=w]
assert e(N) == 17
logit, nocoef tab
* one success determined alone
replace y = 1 - y
quietly probit y x if _n != 2
assert e(N) == 11 & "`e(cmd)'" == "probit" & "`e(predict)'" == "probit_p"
probit, nocoef
capture logit
assert _rc == 301
* a note with line breaks inside it: each of its lines starts at column 0
drop _all
input y x
0 1
0 2
0 3
1 3
1 4
1 5
1 6
end
logit y x, nolog
