* factor_ml: maximum-likelihood factoring where a uniqueness reaches its
* bound, and of a singular correlation matrix before and after another fit
program define table
    * table logfile: the loadings table of a one-factor fit from its log, as
    * the variables name, loading and uniqueness (the data are replaced)
    quietly infix str9 name 1-9 str1 bar 11 loading 13-21 uniq 24-32 using `1', clear
    quietly keep if bar == "|" & name != "Variable"
end
program define notes
    * notes logfile: how many lines of the log give the note on the tests
    quietly infix str60 line 1-60 using `1', clear
    quietly count if line == "Note: Above tests may not apply, see manual."
end

* Four observations of six variables: the correlation matrix is singular and
* its likelihood is defined nowhere. Fitted first, after a fit of other data
* and once more, it gives the same results every time.
infile x1-x6 using factor6.raw
log using alone.log
factor x1-x6 in 1/4, ml
scalar l1 = r(lambda1)
scalar c0 = r(chi2_0)
scalar c1 = r(chi2_1)
log close
* x4 is driven to a uniqueness of 0: the note follows the tests
log using bound.log
factor x1-x5, ml factors(3)
log close
log using after.log
factor x1-x6 in 1/4, ml
check r(lambda1) == l1 & r(chi2_0) == c0 & r(chi2_1) == c1
log close
* no uniqueness is negative and every one is the same as alone
table after.log
assert _N == 6
assert uniq >= 0 & uniq != .
rename loading l_after
rename uniq u_after
sort name
save after, replace
table alone.log
sort name
merge name using after
assert _merge == 3
assert loading == l_after & uniq == u_after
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
