* Time-series operators in expressions, varlists and markout
input id t x
1 1 1
1 2 4
1 4 16
1 5 25
1 6 36
2 1 100
2 2 110
2 3 125
end
* No declared time variable, then data not sorted by it.
capture generate y = L.x
assert _rc == 111
char _dta[_TStvar] t
char _dta[_TSpanel] id
capture generate y = L.x
assert _rc == 5
sort id t
* Lags stop at gaps and at the panel's edge; leads look forward.
generate lx = L.x
generate fx = F.x
generate dx = D.x
generate s2 = S2.x
generate ld = LD.x
assert lx == cond(_n == 2, 1, cond(_n == 4, 16, cond(_n == 5, 25, cond(_n == 7, 100, cond(_n == 8, 110, .)))))
assert fx == cond(_n == 1, 4, cond(_n == 3, 25, cond(_n == 4, 36, cond(_n == 6, 110, cond(_n == 7, 125, .)))))
assert dx == x - lx
assert s2 == cond(_n == 3, 12, cond(_n == 5, 20, cond(_n == 8, 25, .)))
assert ld == cond(_n == 5, 9, cond(_n == 8, 10, .))
* Operators in an if-condition and in an expression together.
count if D.x > 10 & D.x < .
assert r(N) == 2
generate z = 0
replace z = LF.x + D2.x if id == 2
assert z == cond(_n == 8, 125 + 5, cond(id == 2, ., 0))
* Under by, the lag stays within the group.
generate lb = 0
by id: replace lb = L.x
assert lb == lx
* The operator prefix limits and kinds.
capture generate bad = D21.x
assert _rc == 198
capture generate bad = Q.x
assert _rc == 198
capture generate bad = SSSSSSSSS.x
assert _rc == 1000
generate str3 s = "a"
capture generate bad = L.s
assert _rc == 109
capture list L.s
assert _rc == 109
* markout drops observations where an operated variable is missing.
generate byte m = 1
markout m L.x D.x
assert m == (lx < . & dx < .)
* The time structure is read again by every command.
sort x
capture generate bad = L.x
assert _rc == 5
* Each D count is checked by itself: D10D11.x differences 21 times. The
* numbers are exact sums of binomial terms, from python:
*   x = [(t**3*13 + 5*t) % 17 for t in range(1, 33)]
*   D = lambda d, p: sum((-1)**k * comb(d, k) * x[p-1-k] for k in range(d+1))
drop _all
set obs 32
generate t = _n
generate x = mod(13*t^3 + 5*t, 17)
char _dta[_TStvar] t
sort t
generate double d21 = D10D11.x
assert d21 == . if _n <= 21
assert d21[22] == 7353894 & d21[32] == -5083221
generate double d30 = D20D10.x
assert d30[30] == . & d30[31] == -1871690004 & d30[32] == 1318498920
* An estimate's names carry the summed count (D21.x); predictions read it back.
generate double y = x + mod(t*t, 5)
regress y D10D11.x
_predict double p
assert reldif(p, _b[_cons] + _b[D10D11.x]*d21) < 1e-12 if d21 < .
assert p == . if d21 == .
