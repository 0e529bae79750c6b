* Numbers past the range of a double are missing values, with the note of
* an unreadable value, in every text reader; nothing sorts below a number.
infile double x using big
assert _N == 4 & x[1] == 1 & x[2] == 2 & x[3] == . & x[4] == .
quietly summarize x
assert r(N) == 2 & r(min) == 1 & r(max) == 2
sort x
assert x[1] == 1 & x[2] == 2 & x[3] == . & x[4] == .
infile using big, clear
quietly summarize x
assert _N == 4 & r(N) == 2 & x[2] == 2 & x[3] == . & x[4] == .
infile using bigw, clear
quietly summarize x
assert _N == 4 & r(N) == 2 & x[2] == 2 & x[3] == . & x[4] == .
infix double x 1-10 using big.raw, clear
quietly summarize x
assert _N == 4 & r(N) == 2 & x[2] == 2 & x[3] == . & x[4] == .
* input refuses them with the same note and asks for the line again.
drop _all
input double x
1
1e309
-1e309
3
end
assert _N == 2 & x[1] == 1 & x[2] == 3

* A NUL byte inside a number makes the field no number.
infile x y using nul, clear
assert _N == 2 & x[1] == . & y[1] == 2 & x[2] == 5 & y[2] == 6
infile using nul, clear
assert _N == 2 & x[1] == . & y[1] == 2 & x[2] == 5 & y[2] == 6
infile using nulw, clear
assert _N == 2 & x[1] == . & y[1] == 2 & x[2] == 5 & y[2] == 6
infix x 1-10 y 11-13 using nulw.raw, clear
assert _N == 2 & x[1] == . & y[1] == 2 & x[2] == 5 & y[2] == 6

* A quoted value over 80 characters is cut, and the line's next value read.
infile str80 s n using long, clear
assert _N == 2 & n[1] == 7 & n[2] == 8 & s[2] == "b"
assert length(s[1]) == 80 & substr(s[1], 76, 5) == "wordy"

* Texts holding a double quote come back whole through every form of
* outfile (in apostrophes); so do those holding an apostrophe.
infile str8 make str8 model price str40 note using cars, clear
save cars
outfile using o1
infile str8 make str8 model price str40 note using o1, clear
assert _N == 4 & abs(price[3] - 29.1) < 1e-5 & note[2] == `"He said "ok", then LeSabre"'
assert note[3] == `"He said "ok", then 90"' & note[4] == "it's fine, he said"
use cars, clear
outfile using o2, comma
infile str8 make str8 model price str40 note using o2, clear
assert _N == 4 & abs(price[3] - 29.1) < 1e-5 & note[2] == `"He said "ok", then LeSabre"'
assert note[3] == `"He said "ok", then 90"' & note[4] == "it's fine, he said"
use cars, clear
outfile using o3, dictionary
infile using o3, clear
assert _N == 4 & abs(price[3] - 29.1) < 1e-5 & note[2] == `"He said "ok", then LeSabre"'
assert note[3] == `"He said "ok", then 90"' & note[4] == "it's fine, he said"
* A text holding both marks cannot be quoted: refused, no file left.
use cars, clear
replace note = note + "'" in 2
capture outfile using o4
assert _rc == 459
capture confirm file o4.raw
assert _rc == 601
