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
* Three observations of three variables: their correlation matrix has rank
* 2, which rounding leaves barely positive; it is refused as singular (R's
* factanal: "system is computationally singular: reciprocal condition
* number = 3.37316e-17") and leaves no results.
infile x1-x6 using factor6.raw, clear
capture factor x1-x3 in 1/3, ml
assert _rc == 506
capture factor
assert _rc == 301
