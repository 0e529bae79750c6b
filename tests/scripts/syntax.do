* syntax, parse and tokenize: every element and option kind, the locals they
* fill, and their messages and codes.
input x y str5 s
1 2 a
3 4 b
end
program define opts
    syntax varlist(min=2) [if] [in] [, Detail noCONstant CYCles(integer 5) Level(real 95) *]
    global R "`varlist'|`if'|`in'|`detail'|`constant'|`cycles'|`level'|`options'"
end
opts x y
assert "$R" == "x y|||||5|95|"
opts x y if x>1 in 1/2, det nocons cyc(7) level(90) foo(bar) baz
assert "$R" == "x y|if x>1|in 1/2|detail|noconstant|7|90|foo(bar) baz"
* constant typed, or noconstant abbreviated
opts x y, constant
assert "$R" == "x y|||||5|95|"
opts x y, noconst
assert "$R" == "x y||||noconstant|5|95|"
* an option that does not convert stays pending and lands in the rest
opts x y, level(abc)
assert "$R" == "x y|||||5|95|level(abc)"
capture opts x
assert _rc == 102

program define strict
    syntax varlist(numeric max=1) [, Level(real 95) Cycles(integer 5) Title(string) REQ(string) ]
    global R "`varlist'|`level'|`cycles'|`title'"
end
strict x, title(a  b)
assert "$R" == "x|95|5|a b"
capture strict x, level(abc)
assert _rc == 198
capture strict x, cycles(1.5)
assert _rc == 198
capture strict x y
assert _rc == 103
capture strict s
assert _rc == 109
capture strict x, bogus
assert _rc == 198

program define needs
    syntax [varlist] , Title(string) Ncyc(integer) [Pos]
    global R "`varlist'|`title'|`ncyc'|`pos'"
end
needs x, t(hi) n(3) pos
assert "$R" == "x|hi|3|pos"
capture needs x, n(3)
assert _rc == 198
capture needs x, t(hi)
assert _rc == 198
capture needs x, t(hi) n(a)
assert _rc == 198

program define kinds
    syntax [varlist(default=none)] [, Lags(numlist >0 integer) By(varname) Vars(varlist min=2) SAving(passthru) ]
    global R "`varlist'|`lags'|`by'|`vars'|`saving'"
end
kinds
assert "$R" == "||||"
kinds x, lags(1/3) by(y) v(x y) sav(f, replace)
assert "$R" == "x|1 2 3|y|x y|saving(f, replace)"
capture kinds, lags(0/2)
assert _rc == 125
capture kinds, lags(1.5)
assert _rc == 126
capture kinds, by(x y)
assert _rc == 103
capture kinds, v(x)
assert _rc == 102
capture kinds, by(nosuch)
assert _rc == 111

program define newv
    syntax newvarname [, Gen]
    global R "`varlist'|`typlist'"
end
newv double z
assert "$R" == "z|double"
capture confirm variable z
assert _rc == 111
program define newg
    syntax newvarlist(generate)
    global R "`varlist'|`typlist'"
end
newg z1 str3 z2
assert "$R" == "z1 z2|float str3"
confirm variable z1 z2
assert z1 == .
assert z2 == ""

program define wgt
    syntax varlist [aweight fweight]
    global R "`exp'|`weight'"
end
wgt x [w=y]
assert "$R" == "= y|aweight"
wgt x [fw=y]
assert "$R" == "= y|fweight"
capture wgt x [pw=y]
assert _rc == 101

program define usi
    syntax using/ [, replace]
    global R "`using'|`replace'"
end
usi using "my file.txt", replace
assert "$R" == "my file.txt|replace"

program define ifreq
    syntax if
end
capture ifreq
assert _rc == 100

* invalid descriptions
program define bad1
    syntax varlist [, Ab(foo)]
end
capture bad1 x
assert _rc == 197
program define bad2
    syntax varlist [, abcdefghijklmnopqrstuvwx]
end
capture bad2 x
assert _rc == 197
program define bad3
    syntax varlist [if] [if]
end
capture bad3 x
assert _rc == 197

* tokenize and parse
program define tok
    tokenize `0'
    global R "`1'|`2'|`3'"
end
tok a "b c" d
assert "$R" == "a|b c|d"
tok
assert "$R" == "||"
program define tokp
    tokenize "a b,c", parse(",")
    global R "`1'|`2'|`3'|`4'"
end
tokp
assert "$R" == "a b|,|c|"
program define oldp
    local varlist "req ex min(2)"
    local options "Detail"
    parse "`*'"
    global R "`varlist'|`detail'"
end
oldp x y, detail
assert "$R" == "x y|detail"
