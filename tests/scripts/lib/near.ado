* near a b s what: a equals b within 1e-6 of s, the scale of b; missing
* equals only missing. a, b and s are expressions without blanks.
program define near
    args a b s what
    if `b' == . {
        if `a' != . {
            display "`what': " `a' " where . is expected"
            exit 9
        }
        exit
    }
    if abs(`a' - `b') > 1e-6 * `s' | `a' == . {
        display "`what': " `a' " where " `b' " is expected"
        exit 9
    }
end
