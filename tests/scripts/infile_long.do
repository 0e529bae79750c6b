* A number text of 80 characters is read whole; a longer one is cut after
* its 81st character, with a note, and the line's next value is still read.
infile double x y using longnum
assert _N == 2
assert x[1] == 1e79 & y[1] == 7
assert x[2] == 1e80 & y[2] == 8
