* oneway: saved results and Bartlett's test on the cells it can use
quietly input y g
1 1
3 1
5 2
2 3
4 3
8 3
end
oneway y g
assert r(N) == 6 & r(df_m) == 2 & r(df_r) == 3 & r(df_bart) == 1
assert _result(1) == 6 & _result(11) == 1
* cells of one observation each: no Bartlett's test
quietly oneway y g in 3/4
assert r(df_bart) == 0 & r(chi2bart) == .
assert r(df_r) == 0 & r(F) == .
* tabulate with summarize() and anova posts the same results
quietly tabulate g, summarize(y) anova
assert r(N) == 6 & r(df_bart) == 1
capture oneway y
assert _rc == 102
