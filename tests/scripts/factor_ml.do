* factor_ml: maximum-likelihood factoring where a uniqueness reaches its
* bound, and of a singular correlation matrix before and after another fit
program define notes
    * notes logfile: how many lines of the log give the note on the tests
    quietly infix str60 line 1-60 using `1', clear
    quietly count if line == "Note: Above tests may not apply, see manual."
end

* Four observations of six variables: the correlation matrix is singular and
* its likelihood is defined nowhere. Fitted first, after a fit of other data
* and once more, it is refused the same way every time and leaves no results.
infile x1-x6 using factor6.raw
capture factor x1-x6 in 1/4, ml
assert _rc == 506
capture factor
assert _rc == 301
* x4 is driven to a uniqueness of 0: the note follows the tests
log using bound.log
factor x1-x5, ml factors(3)
log close
capture factor x1-x6 in 1/4, ml
assert _rc == 506
capture factor
assert _rc == 301
capture factor x1-x6 in 1/4, ml
assert _rc == 506
notes bound.log
assert r(N) == 1
* Three observations of three variables: the fit falls short of the model
* without factors, and a statistic below 0 is not defined: missing, as
* printed and as posted.
infile x1-x6 using factor6.raw, clear
log using three.log
factor x1-x3 in 1/3, ml
log close
assert r(chi2_0) == . & r(chi2_1) >= 0
quietly infix str80 line 1-80 using three.log, clear
count if line == "Test:  0 vs. no   factors.  Chi2(   0) =       ., Prob > chi2 =       ."
assert r(N) == 1
