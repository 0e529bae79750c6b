* Macro commands and extended macro functions.
input x str8 s
1 a
2 b
end
label define yn 1 "yes" 0 "no"
label values x yn
label variable x "the x"
* definitions: literal, quoted, expression, dropping
local a "  two words  "
assert "`a'" == "  two words  "
local a
assert "`a'" == ""
local n = 2/4
assert "`n'" == ".5"
* the expression is evaluated once, at the first observation of the range
local n = x in 2
assert "`n'" == "2"
local n = s + "!" in 1
assert "`n'" == "a!"
capture noisily local n = 2 if 1
assert _rc == 101
capture local n = x in 3
assert _rc == 198
* the expression is evaluated once, at the first observation of the range
local n = x in 2
assert "`n'" == "2"
local n = s + "!" in 1
assert "`n'" == "a!"
capture noisily local n = 2 if 1
assert _rc == 101
capture local n = x in 3
assert _rc == 198
capture global _x 1
assert _rc == 198
capture local q "open
assert _rc == 198
macro define g1 hello
assert "$g1" == "hello"
* extended functions
local t : type s
assert "`t'" == "str8"
local t : format x
assert "`t'" == "%9.0g"
local t : value label x
assert "`t'" == "yn"
local t : variable label x
assert "`t'" == "the x"
* anything after the environment variable's name is invalid syntax
capture local t : environment HOME extra
assert _rc == 198
local t : label yn 1
assert "`t'" == "yes"
local t : label (x) 0
assert "`t'" == "no"
local t : label yn 7
assert "`t'" == "7"
local t : label yn maxlength
assert "`t'" == "3"
local t : word count a "b c" d
assert "`t'" == "3"
local t : word 2 of a "b c" d
assert "`t'" == "b c"
local t : word 5 of a b
assert "`t'" == ""
local s3 "aaa"
local t : subinstr local s3 "a" "aa", all count(local k)
assert "`t'" == "aaaaaa" & "`k'" == "3"
local t : subinstr local s3 "a" "b"
assert "`t'" == "baa"
local w "a ab a"
local t : subinstr local w "a" "x", all word
assert "`t'" == "x ab x"
local t : piece 2 10 of "the quick brown fox"
assert "`t'" == "brown fox"
local t : dirsep
assert "`t'" == "/"
local t : data label
assert "`t'" == ""
capture local t : nosuch
assert _rc == 101
capture local t : tempvar extra
assert _rc == 198
* macro drop keeps the system macros
global S_user 1
global S_level 95
macro drop S_*
assert "$S_user" == "" & "$S_level" == "95"
global ab1 1
global ab2 2
macro drop ab*
assert "$ab1$ab2" == ""
* shift, args, gettoken, tempvar
program define shifty
    macro shift
    global R "`1'|`2'|`3'"
    macro shift 0
    macro shift 2
    global R "$R/`1'"
end
shifty a b c d
assert "$R" == "b|c|d/d"
program define argy
    args first second third
    global R "`first'|`second'|`third'"
end
argy one "two words"
assert "$R" == "one|two words|"
program define gett
    gettoken a rest : 0, parse(" ,")
    gettoken (global) G : rest, parse(",")
    global R "`a'|`rest'|$G"
end
gett alpha beta, gamma
assert "$R" == "alpha| beta, gamma|beta"
program define gpar
    gettoken a rest : 0, parse("( ") match(m)
    global R "`a'|`rest'|`m'"
end
gpar (x (y) z) w
assert "$R" == "x (y) z| w|("
capture gpar (x y
assert _rc == 132
program define tmp
    tempvar v
    tempname n
    tempfile f
    generate `v' = 1
    confirm variable `v'
    global R "`v'"
end
tmp
capture confirm variable $R
assert _rc == 111
