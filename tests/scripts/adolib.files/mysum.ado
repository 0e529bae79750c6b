* mysum varname [if] [in] [, scale(#)]: the sum and count of a numeric
* variable over the selected observations, left in r(sum) and r(N).
program define mysum, rclass
    syntax varname(numeric) [if] [in] [, Scale(real 1)]
    marksample touse
    tempvar t
    generate double `t' = sum(`varlist' * `scale' * `touse')
    quietly count if `touse'
    return scalar N = r(N)
    return scalar sum = `t'[_N]
    return local var "`varlist'"
end
