local m : set more
display "[`m']"
set more off
local m : set more
local r : set rmsg
local w : set display linesize
display "[`m'] [`r'] [`w']"
char _dta[note] hello there
local c : char _dta[note]
display "[`c']"
local d : display %5.2f 3.14159
display "[`d']"
