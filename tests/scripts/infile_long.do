* A number's text counts whole at any length, with no note.
infile double x y using longnum
assert _N == 4
assert x[1] == 1e79 & y[1] == 7
assert x[2] == 1e84 & y[2] == 8
assert x[3] == 1234 & y[3] == 9
assert x[4] == -1e299 & y[4] == 10
* A string keeps its first 80 characters, with a note for each value cut,
* and the line's next value is still read.
infile str80 s double x using longstr, clear
assert _N == 2
assert length(s[1]) == 80 & substr(s[1], 79, 2) == "ab" & x[1] == 5
assert length(s[2]) == 80 & substr(s[2], 80, 1) == "c" & x[2] == 6
* insheet reads a number's whole field too.
insheet using zeros.csv, clear double
assert _N == 2
assert x[1] == 1234 & y[1] == 1
assert x[2] == -1e299 & y[2] == 2
* A quoted text longer than 80 characters keeps its first 80.
insheet using quoted.csv, clear double
assert _N == 2
assert length(s[1]) == 80 & substr(s[1], 80, 1) == "b" & x[1] == 1234
assert s[2] == "short" & x[2] == 2
