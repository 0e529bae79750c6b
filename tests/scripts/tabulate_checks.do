* tabulate: saved results, indicator variables, matrices, weights and errors
quietly input g str3 s w v
1 "b" 1 1
1 "a" 2 1
2 "a" 0.5 0
2 "" 4 1
4 "b" 2 0
end
label define gl 1 "low"
label values g gl

* one-way results, with the table off
tabulate g, nofreq
assert r(N) == 5 & r(r) == 3
assert _result(1) == 5 & _result(2) == 3

* analytic weights rescale the frequencies to the count of observations
tabulate g [aw=w], matcell(F)
assert r(N) == 5
assert abs(F[1,1] - 5 * 3 / 9.5) < 1e-12

* a value seen only outside the subpopulation keeps a row of frequency 0
tabulate g, subpop(v) matcell(F) matrow(R)
assert r(N) == 3 & r(r) == 3
assert F[3,1] == 0 & R[3,1] == 4

* indicators in display order, labelled by value label or number
tabulate g, generate(d) cgen(k)
confirm byte variable d1 d2 d3
confirm int variable k
assert d1 == (g == 1) & d3 == (g == 4)
assert k == 1 in 1
local lab1 : variable label d1
local lab3 : variable label d3
assert "`lab1'" == "g==low"
assert "`lab3'" == "g==     4.0000"

* string indicators: the empty string is outside the sample
tabulate s, generate(e)
assert e1 == . in 4
assert e1 == 1 in 2
local lab : variable label e2
assert "`lab'" == "s==b"

* two-way results and matrices in display order
tabulate g s, matcell(C) matrow(RR)
assert r(N) == 4 & r(r) == 3 & r(c) == 2
assert C[1,1] == 1 & C[1,2] == 1 & C[3,2] == 1
assert RR[3,1] == 4

* statistics in r() and the numbered results
tabulate g s, chi2 lrchi2 exact V gamma taub
assert abs(r(chi2) - 2) < 1e-12 & r(chi2) == _result(4)
assert r(chi2_lr) == . & r(p_lr) == .
assert r(gamma) == _result(10) & r(taub) == _result(12)

* the 2 x 2 exact test
drop _all
quietly input a b f
1 1 3
1 2 1
2 1 1
2 2 3
end
tabulate a b [fw=f], exact
assert abs(r(p_exact) - 0.485714285714) < 1e-9
assert abs(r(p1_exact) - 0.242857142857) < 1e-9

* errors
capture tabulate a b [fw=f], exact matrow(x y)
assert _rc == 198
capture tabulate a b [aw=f], chi2
assert _rc == 198
capture tabulate a b f
assert _rc == 103
* a failed command leaves r() cleared
assert r(N) == .
capture oneway a
assert _rc == 102
replace f = 1.5 in 1
capture tabulate a [fw=f]
assert _rc == 401
replace f = -1 in 1
capture tabulate a [fw=f]
assert _rc == 402
replace f = 0 in 1
tabulate a [fw=f], nofreq
assert r(N) == 5
gen str1 t = "x"
capture tabulate t, matrow(M)
assert _rc == 198
capture tabulate a if a > 5
assert _rc == 0 & r(N) == 0
set obs 3001
replace a = _n
capture tabulate a
assert _rc == 134
capture tabulate a in 1/3000, nofreq
assert _rc == 0 & r(r) == 3000
gen c = mod(_n, 21)
capture tabulate a c in 1/300
assert _rc == 134
capture tabulate c a in 1/20
assert _rc == 0 & r(r) == 20 & r(c) == 20
sort b
capture by b: tabulate a, generate(z)
assert _rc == 190
