* tsrevar: operated elements as temporary variables
input id t x
1 1 1
1 2 4
1 3 9
2 1 100
2 2 110
end
char _dta[_TStvar] t
char _dta[_TSpanel] id
sort id t
tsrevar L.x D.x x
local first `r(varlist)'
local n : word count `first'
assert `n' == 3
local lx : word 1 of `first'
local dx : word 2 of `first'
local third : word 3 of `first'
assert "`third'" == "x"
assert `lx' == L.x
assert `dx' == D.x
local c : char `lx'[tsrevar]
assert "`c'" == "L.x"
local c : char `dx'[tsrevar]
assert "`c'" == "D.x"
* Run again on unchanged data, the same variables come back.
tsrevar L.x D.x x
assert "`r(varlist)'" == "`first'"
* After the source changes, the operated values are computed afresh.
replace x = 2 * x in 2
tsrevar L.x
assert "`r(varlist)'" != "`lx'"
assert `r(varlist)' == L.x
assert `r(varlist)'[3] == 8
* A variable that only carries the mark is never taken for one.
generate u = 0
char u[tsrevar] D2.x
tsrevar D2.x
assert "`r(varlist)'" != "u"
* list: the base variables, each once, in the order of the dataset.
tsrevar L.x D.x x L.t, list
assert "`r(varlist)'" == "t x"
tsrevar x, list
assert "`r(varlist)'" == "x"
* Without a varlist nothing is made and r() is empty.
tsrevar
assert "`r(varlist)'" == ""
capture tsrevar L.x, list substitute
assert _rc == 198
capture tsrevar L.x, junk
assert _rc == 198
* Inside a program the temporaries go when it ends.
program define mk
    tsrevar F.x
    global made `r(varlist)'
    confirm variable $made
end
mk
capture confirm variable $made
assert _rc == 111
* an in-range: the observations outside it are missing
tsrevar L.x in 2/3
local lx `r(varlist)'
assert `lx'[1] == . & `lx'[2] == 1 & `lx'[3] == 8 & `lx'[4] == . & `lx'[5] == .
