* keyok: exits with 9 when the data are not in order by the sort key that
* the data show (: sortedby), so that a script can check after any command
* that the key it records is true of the data.
program define keyok
    local key : sortedby
    if "`key'" == "" | _N < 2 {
        exit
    }
    * Observation _n is in order after _n - 1 when it is larger in the first
    * key variable, or equal there and in order by the rest of the key;
    * built from the last variable back.
    local n : word count `key'
    local cond ""
    while `n' > 0 {
        local v : word `n' of `key'
        if "`cond'" == "" {
            local cond "`v' >= `v'[_n-1]"
        }
        else {
            local cond "`v' > `v'[_n-1] | (`v' == `v'[_n-1] & (`cond'))"
        }
        local n = `n' - 1
    }
    capture assert `cond' if _n > 1
    if _rc {
        display "the data are not sorted by `key'"
        exit 9
    }
end
