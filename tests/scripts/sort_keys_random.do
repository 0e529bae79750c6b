* A random run of the commands that add, change, drop or reorder
* observations, with the sort key checked against the data after each one:
* whatever a command does, the key it leaves is true of the data.
set seed 20261217
set obs 6
generate x = int(uniform() * 4)
generate str2 s = string(int(uniform() * 3))
generate byte y = int(uniform() * 3)
save pool, replace
local kept 0
local step 1
while `step' <= 400 {
    local c = int(uniform() * 14)
    local i = 1 + int(uniform() * _N)
    if `c' == 0 {
        * a key of one to three variables, a variable possibly named twice
        local n = 1 + int(uniform() * 3)
        local list ""
        while `n' > 0 {
            local w = 1 + int(uniform() * 3)
            local v : word `w' of x s y
            local list "`list' `v'"
            local n = `n' - 1
        }
        sort `list'
    }
    if `c' == 1 {
        local m = _N + 1 + int(uniform() * 2)
        set obs `m'
    }
    if `c' == 2 {
        replace x = int(uniform() * 4) in `i'
    }
    if `c' == 3 {
        replace s = cond(uniform() < .3, "", string(int(uniform() * 3))) in `i'
    }
    if `c' == 4 {
        replace y = mod(y + 1, 3) if uniform() < .2
    }
    if `c' == 5 {
        append using pool
    }
    if `c' == 6 {
        expand 2 in `i'
    }
    if `c' == 7 {
        drop if uniform() < .3
    }
    if `c' == 8 {
        save tmp, replace
        use tmp, clear
    }
    if `c' == 9 {
        preserve
        replace x = . in `i'
        restore
    }
    if `c' == 10 {
        merge using pool
        drop _merge
    }
    if `c' == 11 {
        markout y x
    }
    if `c' == 12 {
        replace x = . in `i'
    }
    if `c' == 13 {
        sort x
        by x: replace y = y[_n - 1] if _n > 1
    }
    if _N > 40 {
        keep in 1/20
    }
    if _N == 0 {
        use pool, clear
    }
    keyok
    local k : sortedby
    if "`k'" != "" {
        local kept = `kept' + 1
    }
    local step = `step' + 1
}
* the run kept a key often enough to test something
display "key kept after `kept' of 400 commands"
check `kept' > 100
