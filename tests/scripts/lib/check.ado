* check exp: evaluates a condition once, whatever the data in memory, and
* exits with 9 when it is false. assert evaluates nothing when there are no
* observations, so codes, macros and results are checked with this instead.
program define check
    if !(`0') {
        display "check is false"
        exit 9
    }
end
