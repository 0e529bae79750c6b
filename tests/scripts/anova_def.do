* anovadef: what each coefficient of the current anova results stands for
quietly input y a x
1 1 1
3 1 2
5 2 3
7 2 1
3 3 2
6 3 3
end
quietly anova y a
anovadef
assert "`r(tid1)'" == "1"
assert "`r(tid2)'" == "(a==1)" & "`r(tid3)'" == "(a==2)" & "`r(tid4)'" == "(a==3)"
anovadef, alt
assert "`r(tn1)'" == "1" & "`r(tl1)'" == "c"
assert "`r(tn2)'" == "a" & "`r(tl2)'" == "1"
assert "`e(varnames)'" == "a" & "`e(cmd)'" == "anova" & "`e(depvar)'" == "y"
quietly anova y a x a*x, continuous(x)
anovadef
assert "`r(tid5)'" == "x"
assert "`r(tid6)'" == "(a==1)*x" & "`r(tid8)'" == "(a==3)*x"
quietly anova y a, noconstant
anovadef
assert "`r(tid1)'" == "(a==1)"
* Coefficient references by cell: the constant first.
quietly anova y a
assert _b[_cons] == _b[_cons]
assert abs(_b[a[1]] + _b[_cons] - 2) < 1e-12
assert _b[a[3]] == 0 & _se[a[3]] == 0
capture noisily display _b[a[4]]
assert _rc == 111
capture noisily display _b[x]
assert _rc == 111
capture noisily anovadef, bogus
assert _rc == 198
quietly regress y x
capture noisily anovadef
assert _rc == 301
capture noisily anova
assert _rc == 301
