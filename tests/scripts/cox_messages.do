* cox: refused options and combinations, their messages, and the results display
input t x w g i
1 1 1 1 1
2 0 2 1 1
3 1 1 1 2
4 0 1 2 2
5 0 1 2 3
6 1 1 2 3
end
capture noisily cox t x, efron exactp
assert _rc == 198
capture noisily cox t x [pw=w], exactm
assert _rc == 101
capture noisily cox t x [pw=w], exactp
assert _rc == 101
capture noisily cox t x, robust exactp
assert _rc == 101
capture noisily cox t x [fw=w], efron
assert _rc == 101
capture noisily cox t x, exactm schoenfeld(s1)
assert _rc == 101
capture noisily cox t x [iw=w], robust
assert _rc == 101
capture noisily cox t x, t0(x)
assert _rc == 498
cox t x, strata(g) nolog
replace t = 1 in 2
capture noisily cox t x, id(i) nolog
assert _rc == 498
capture noisily cox t in 1
assert _rc == 2000
capture noisily cox t x, esr(a b c)
assert _rc == 198
capture noisily cox t x, esr(abcdefghi*)
assert _rc == 198
drop _all
input t x
1 1
2 0
3 1
end
cox t x, nocoef
cox, hr
