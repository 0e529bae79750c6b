* tobit and cnreg: the observation summary, replay and refusals
set obs 8
gen x = _n
gen y = _n + mod(_n, 3)
replace y = 0 in 1
gen c = 0
* one left-censored observation: no plural
quietly tobit y x, ll(0)
tobit
assert e(N) == 8 & e(llopt) == 0 & "`e(cmd)'" == "tobit"
* a censoring variable that is 0 everywhere: only the uncensored line
quietly cnreg y x, censored(c)
assert "`e(censored)'" == "c" & "`e(cmd)'" == "cnreg"
cnreg
* replay of the other command's results is refused
capture tobit
assert _rc == 301
* no uncensored observations
capture noisily tobit y x, ll(100)
assert _rc == 2000
* limits or censoring are required
capture tobit y x
assert _rc == 198
capture cnreg y x
assert _rc == 198
