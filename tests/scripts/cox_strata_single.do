* cox with strata of one subject each: no risk set compares two subjects, so
* the partial likelihood is 1 whatever the coefficients and none is
* identified. Every covariate goes with its note, and the fit is the model
* without covariates (ll 0, code 0), as without any covariate typed.
input t d x1 x2 id
1 1 0.5 1 1
2 1 1.2 0 2
3 0 -0.3 1 3
4 1 0.8 0 4
5 1 1.5 1 5
6 0 -1 1 6
end
cox t x1 x2, dead(d) strata(id)
assert e(df_m) == 0 & e(ll) == 0 & e(N) == 6
capture display _b[x1]
assert _rc == 111
capture display _b[x2]
assert _rc == 111
