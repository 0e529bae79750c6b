* cox and clogit at a boundary: strata that nearly cancel a covariate, a
* fit whose every covariate is dropped, and likelihoods without a maximum

* A covariate s = c_g + 1e-3 z, c_g constant within the strata, is z over
* again with b_s = 1000 b_z: for spreads between the strata up to 1e3 the
* fit reaches the maximum of the fit of z.
program define sweep
    args seed spread ties
    drop _all
    quietly set obs 150
    set seed `seed'
    gen g = 1 + mod(_n, 3)
    gen double t = int(uniform()*30) + 1
    gen d = uniform() < .8
    gen double x = uniform() - .5
    gen double z = uniform() - .5
    gen double s = `spread'*g*g + 1e-3*z
    quietly cox t x z, dead(d) strata(g) `ties'
    local bx = _b[x]
    local bz = _b[z]
    local se = _se[z]
    local ll = e(ll)
    quietly cox t x s, dead(d) strata(g) `ties'
    assert reldif(_b[x], `bx') < 1e-6 & reldif(_b[s], 1000*`bz') < 1e-6
    assert reldif(_se[s], 1000*`se') < 1e-6 & reldif(e(ll), `ll') < 1e-10
end
local seed = 11
while `seed' <= 13 {
    local spread = 1
    while `spread' <= 1000 {
        sweep `seed' `spread' breslow
        sweep `seed' `spread' efron
        local spread = `spread'*10
    }
    local seed = `seed' + 1
}

* Every covariate dropped: the null model, with no coefficient matrix (none
* left from an earlier fit), a model test of 0 on 0 degrees of freedom, the
* robust label and the offset kept; _predict gives the relative hazard of
* the offset alone and test finds no coefficient.
drop _all
quietly set obs 12
gen double t = _n
gen d = mod(_n, 3) > 0
gen g = mod(_n, 2)
gen double x = mod(_n*5, 7)
gen g3 = 2*g
gen x5 = 1
gen double o = _n/10
quietly cox t x, dead(d)
quietly cox t g3, dead(d) strata(g) robust offset(o)
assert e(df_m) == 0 & e(chi2) == 0 & e(ll) == e(ll_0) & e(N) == 12
assert "`e(vcetype)'" == "Robust" & "`e(offset)'" == "o" & "`e(chi2type)'" == "Wald"
capture matrix list e(b)
assert _rc == 111
capture matrix list e(V)
assert _rc == 111
capture test g3
assert _rc == 111
_predict p
assert reldif(p, exp(o)) < 1e-6
quietly cox t x, dead(d)
quietly cox t x5, dead(d)
assert e(df_m) == 0 & e(chi2) == 0 & "`e(chi2type)'" == "LR"
capture matrix list e(b)
assert _rc == 111
quietly cox t, dead(d) strata(g)
assert e(df_m) == 0 & e(chi2) == 0 & e(ll) < 0
capture matrix list e(b)
assert _rc == 111

* A covariate ordering every failure (each failure holds the largest value
* of its risk set, or each the smallest): the partial likelihood rises
* toward 0 without a maximum, as coxph warns; no fit is posted.
drop _all
quietly set obs 40
gen double t = _n
gen double x = 41 - t + 0.5*sin(t)
gen double nx = -x
gen double u = mod(_n*7, 5)
program define monotone
    capture cox t x u, `1'
    assert _rc == 430
    capture cox t nx, `1'
    assert _rc == 430
end
monotone breslow
monotone efron
monotone exactp
monotone exactm
capture matrix list e(b)
assert _rc == 301
* two covariates ordering every failure together, neither alone
gen double x1 = mod(_n*7, 11)
gen double x2 = 41 - t - x1
capture cox t x1 x2 u
assert _rc == 430
capture cox t x1 x2 u, efron
assert _rc == 430
* one failure out of order gives a maximum
replace x = 100 in 20
quietly cox t x
assert _b[x] < . & e(ll) < 0
* clogit: the positive of every group holds the group's largest value
gen g = int((_n-1)/4)
gen cs = mod(_n, 4) == 1
gen double xc = mod(_n*7, 5) + 10*cs
capture clogit cs xc u, group(g)
assert _rc == 430
replace xc = 0 in 1
quietly clogit cs xc u, group(g)
assert _b[xc] < . & e(ll) < 0

* Linear predictors spanning more than a double's exponent range within a
* stratum: the late risk sets hold only scores far below the earliest ones.
* Maxima by Newton at 50 digits on the same data (mpmath): without strata
* ll -11.12736991236514065, b 1.3346481503823859635, se 0.37980984656614112859;
* strata t <= 10 and t > 10: ll -9.8445789438417119231, b 1.3186042195161147231,
* se 0.40515984294768852546.
drop _all
quietly set obs 20
gen double t = _n
gen d = 1
gen double x = -t + 1.5*mod(t, 2) - 1000*(t > 15)
quietly cox t x, dead(d)
assert reldif(e(ll), -11.12736991236514065) < 1e-10
assert reldif(_b[x], 1.3346481503823859635) < 1e-7 & reldif(_se[x], 0.37980984656614112859) < 1e-7
gen g = 1 + (_n > 10)
quietly cox t x, dead(d) strata(g)
assert reldif(e(ll), -9.8445789438417119231) < 1e-10
assert reldif(_b[x], 1.3186042195161147231) < 1e-7 & reldif(_se[x], 0.40515984294768852546) < 1e-7

* The same span with tied pairs of failures, Breslow and Efron (mpmath, 60
* digits: Breslow ll -27.49498663827294487, b 1.225084427952529358, se
* 0.28720861939058895632; Efron ll -21.478679613926532534, b
* 1.3656509673171863418, se 0.29376462613652819543).
drop _all
quietly set obs 24
gen double t = int((_n + 1)/2)
gen d = 1
gen double x = -t + 0.7*mod(_n, 3) - 1000*(t > 8)
quietly cox t x, dead(d) breslow
assert reldif(e(ll), -27.49498663827294487) < 1e-10
assert reldif(_b[x], 1.225084427952529358) < 1e-7 & reldif(_se[x], 0.28720861939058895632) < 1e-7
quietly cox t x, dead(d) efron
assert reldif(e(ll), -21.478679613926532534) < 1e-10
assert reldif(_b[x], 1.3656509673171863418) < 1e-7 & reldif(_se[x], 0.29376462613652819543) < 1e-7

* Residuals after the wide-span fit: the late risk sets hold only scores far
* below the earliest, and their residuals are formed in their own unit
* (mpmath, 50 digits, at the maximum: subject 1 mgale 0.10125749340698481375,
* esr 0.023771462972576577097; subject 16 mgale 0.68336265355348731562, esr
* -0.13287609532834542035; subject 20 mgale -0.061042182208040451369, esr
* 0.15108452915548721767). Both sets of residuals sum to 0 at the maximum.
drop _all
quietly set obs 20
gen double t = _n
gen d = 1
gen double x = -t + 1.5*mod(t, 2) - 1000*(t > 15)
quietly cox t x, dead(d) mgale(m) esr(s)
assert reldif(m[1], 0.10125749340698481375) < 1e-7 & reldif(s[1], 0.023771462972576577097) < 1e-7
assert reldif(m[16], 0.68336265355348731562) < 1e-7 & reldif(s[16], -0.13287609532834542035) < 1e-7
assert reldif(m[20], -0.061042182208040451369) < 1e-7 & reldif(s[20], 0.15108452915548721767) < 1e-7
quietly summarize m
assert abs(r(sum)) < 1e-12
quietly summarize s
assert abs(r(sum)) < 1e-10
