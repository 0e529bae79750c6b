* append and merge at the edge of memory: the heap filled by a global of growing size
* until the using file no longer fits. Every append either keeps the whole
* result or fails and leaves the master exactly as it was (observations,
* variables, types, formats, values, value labels, characteristics, sort key
* and changed flag); after a failure, with the heap freed, the command
* either adds the using file once or fails alike.

program define checkm
    * the master below, as it was read
    quietly describe
    assert r(N) == 3000 & r(k) == 13 & r(changed) == 0
    local want "k byte %8.0g"
    local got ""
    local i 1
    while `i' <= 13 {
        local v : word `i' of k b1 b2 b3 b4 b5 b6 b7 b8 b9 b10 s w
        local t : type `v'
        local fmt : format `v'
        local lab : value label `v'
        local got "`got' `v' `t' `fmt' `lab'"
        local i = `i' + 1
    }
    assert "`got'" == "$want"
    local key : sortedby
    assert "`key'" == "k b1"
    local c : char _dta[]
    assert "`c'" == "note1"
    local c : char k[]
    assert "`c'" == "mc"
    local c : char _dta[note1]
    assert "`c'" == "master note"
    local c : char k[mc]
    assert "`c'" == "master k"
    local c : char b1[]
    assert "`c'" == ""
    capture label list ul
    assert _rc == 111
    capture label list big
    assert _rc == 111
    assert k == int((_n - 1) / 60) & b1 == mod(_n - 1, 60) & b10 == mod(10 * _n, 7)
    assert s == "m" + string(mod(_n, 10)) & w == _n
end

* try n: the master, the heap filled by a global of n characters, then the
* command $cmd (append or merge). $rc: its code.
program define try
    use master, clear
    * The global is built from pieces that display can make whole, which
    * are freed again before the append.
    local q = int(`1' / 256)
    local r = `1' - 256 * `q'
    global g : display _dup(`r') "x"
    local r
    while `q' > 0 {
        global h : display _dup(256) "x"
        global g "$g$h"
        local q = `q' - 1
    }
    global h
    local q
    capture $cmd
    global rc = _rc
    global g
    if $rc == 0 {
        assert _N == 4200 & k == 100000 + _n - 3000 & newv == _n - 3000 in 3001/4200
        assert newv == . in 1/3000
        local t : type b1
        assert "`t'" == "double"
    }
    else {
        checkm
        * Without the global, the same append either fits once or fails alike.
        capture $cmd
        if _rc == 0 {
            assert _N == 4200 & k == 100000 + _n - 3000 in 3001/4200
        }
        else {
            checkm
        }
    }
    display "TRY $m `1' $rc $cmd"
end

* --- the files: a master of 3,000 narrow observations, sorted, with a
* value label and characteristics; a using file of 1,200 wider
* observations with a variable of its own, value labels (one of 1,500
* entries) and characteristics
set memory 2m
set obs 3000
generate byte k = int((_n - 1) / 60)
local i 1
while `i' <= 10 {
    generate byte b`i' = cond(`i' == 1, mod(_n - 1, 60), mod(_n * `i', 7))
    local i = `i' + 1
}
generate str3 s = "m" + string(mod(_n, 10))
generate int w = _n
label define ml 1 "mone"
label values w ml
sort k b1
char _dta[note1] "master note"
char k[mc] "master k"
save master, replace
global want ""
local i 1
while `i' <= 13 {
    local v : word `i' of k b1 b2 b3 b4 b5 b6 b7 b8 b9 b10 s w
    local t : type `v'
    local fmt : format `v'
    local lab : value label `v'
    global want "$want `v' `t' `fmt' `lab'"
    local i = `i' + 1
}
drop _all
label drop _all
set obs 1200
generate long k = 100000 + _n
local i 1
while `i' <= 10 {
    generate double b`i' = _n / (`i' + 2)
    local i = `i' + 1
}
generate str12 s = "using" + string(_n)
generate double w = _n + 0.5
generate float newv = _n
sort k b1
label define ul 0 "zero" 1 "one" 2 "two"
label values k ul
local i 1
while `i' <= 1500 {
    label define big `i' "label number `i'", add
    local i = `i' + 1
}
label values newv big
char _dta[unote] "using note"
char newv[uc] "using newv"
char k[uk] "using k"
save using, replace
drop _all
label drop _all
use master
checkm

* --- the scan: for each size of memory and each command, globals growing
* by 64 characters until the command fails, then by 4 characters across
* the edge
local m 466
while `m' <= 490 {
    drop _all
    set memory `m'k
    global m `m'
    local c 1
    while `c' <= 2 {
        global cmd = cond(`c' == 1, "append using using", "merge k b1 using using")
        global rc 0
        local n 0
        while $rc == 0 & `n' <= 12000 {
            try `n'
            local n = `n' + 64
        }
        local last = `n' + 64
        local n = max(`n' - 128, 0)
        while `n' <= `last' {
            try `n'
            local n = `n' + 4
        }
        local c = `c' + 1
    }
    local m = `m' + 2
}
