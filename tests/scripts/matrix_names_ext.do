* the extended macro functions that name a matrix's rows and columns
matrix A = (1, 2 \ 3, 4)
matrix rownames A = eq1:a L.b
matrix colnames A = x y
local r : rownames A
assert "`r'" == "a L.b"
local r : roweq A
assert "`r'" == "eq1 eq1"
local r : rowfullnames A
assert "`r'" == "eq1:a eq1:L.b"
local c : colnames A
assert "`c'" == "x y"
local c : coleq A
assert "`c'" == "_ _"
local c : colfullnames A
assert "`c'" == "x y"
capture local c : colnames nosuch
assert _rc == 111
