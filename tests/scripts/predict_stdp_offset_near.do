* _predict stdp after logit and probit with an offset of mean 40, x1 at 1e8
* and xn 1e-5 from the span of x1, z and the constant: within 1e-9 of the
* standard errors at the likelihood's maximum taken at 80 digits (Newton on
* the stored doubles, V the inverse of the observed information):
*   python3: mpmath, dps 80; sp_i = sqrt(x_i' inv(-H(b_hat)) x_i)
* The fit reads the offset about its mean, and the variance posted in the
* data's terms no longer holds the near-span direction's digits (formed from
* it, stdp is some 1e-8 off here).
set obs 30
gen double xs = mod(_n*7, 11)/4 - 1.3
gen double z = mod(_n*5, 13)/6 - 1
gen double xn = xs + z + 1e-5*(mod(_n*3, 7) - 3)
gen double x1 = xs + 1e8
gen double off = 40 + mod(_n*4, 9)/8
gen double y = mod(_n*_n + _n, 5) < 2

* exact stdp at observations 1, 7 and 30
gen double e_logit = .
replace e_logit = 0.49187666966517589 in 1
replace e_logit = 1.0695024372071586 in 7
replace e_logit = 0.88796230253494937 in 30
gen double e_probit = .
replace e_probit = 0.29978955085230446 in 1
replace e_probit = 0.58438098430432127 in 7
replace e_probit = 0.52657337022059285 in 30

logit y x1 z xn, offset(off)
assert abs(e(ll) - (-16.992338581902175)) < 1e-9
_predict double sp, stdp
gen double d = abs(sp - e_logit) / e_logit
summarize d
assert r(N) == 3 & r(max) <= 1e-9

probit y x1 z xn, offset(off)
assert abs(e(ll) - (-17.160628046676901)) < 1e-9
drop sp d
_predict double sp, stdp
gen double d = abs(sp - e_probit) / e_probit
summarize d
assert r(N) == 3 & r(max) <= 1e-9
