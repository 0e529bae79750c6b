* Doubles at or past the missing code (2^1023, about 8.99e307) hold no value
* the data can keep: the text readers store them as missing itself, equal
* to ., never as a number that shows as missing and differs from it.
infile double x using edge.raw
assert _N == 4 & x[1] == 1 & x[2] == . & x[3] == . & x[4] == -2
infix double x 1-10 using edge.raw, clear
assert _N == 4 & x[1] == 1 & x[2] == . & x[3] == . & x[4] == -2
