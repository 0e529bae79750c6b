* the extended macro functions that name a matrix's rows and columns
matrix A = (1, 2 \ 3, 4)
matrix rownames A = eq1:a L.b
* a name given without an equation keeps the row's own, here none
matrix colnames A = x y
local r : rownames A
check "`r'" == "a L.b"
local r : roweq A
check "`r'" == "eq1 _"
local r : rowfullnames A
check "`r'" == "eq1:a L.b"
local c : colnames A
check "`c'" == "x y"
local c : coleq A
check "`c'" == "_ _"
local c : colfullnames A
check "`c'" == "x y"
capture local c : colnames nosuch
check _rc == 111
