* Results that do not depend on the size of the weights or of a
* probability: summarize with equal weights of any size, and inverse
* distribution functions whose answer lies just below an end of their range.
* The harness (near) is in lib/.
set memory 32m
set obs 3000
set seed 3
gen double x1 = 40 + 10*invnorm(uniform())
gen double x2 = uniform()
gen double inc = 30000 + 500*x1 + 8000*x2 + 9000*invnorm(uniform())

* -- summarize: equal weights of any size give the unweighted statistics --
* With weights of 1e300 every w x passes the largest double; the sum of
* the weights itself (3e303) does not, and is posted.
gen double w300 = 1e300
gen double wtiny = 1e-300
program define summrow
    args wt opts
    quietly summarize inc, `opts'
    local m = r(mean)
    local s = r(sd)
    local k = cond("`opts'" == "detail", r(skewness), 0)
    local q = cond("`opts'" == "detail", r(kurtosis), 0)
    quietly summarize inc [`wt'], `opts'
    near r(mean) `m' `m' "summarize [`wt'] `opts': mean"
    near r(sd) `s' `s' "summarize [`wt'] `opts': sd"
    if "`opts'" == "detail" {
        near r(skewness) `k' 1 "summarize [`wt'] `opts': skewness"
        near r(kurtosis) `q' `q' "summarize [`wt'] `opts': kurtosis"
    }
end
summrow "aw=w300"
summrow "aw=w300" detail
summrow "pw=w300" detail
summrow "aw=wtiny" detail
* Sampling weights carry no count: weights of any size, 1e-20 or a half
* included, give the unweighted variance in the table too.
gen double w20 = 1e-20
gen double whalf = 0.5
summrow "pw=w300"
summrow "pw=w20"
summrow "pw=whalf"
summrow "pw=w20" detail
* Importance weights that sum to 1 or less leave no degree of freedom for
* the table's m2 / (sum_w - 1): the variance is missing, as with one
* observation; the detail block's mean square times N / (N - 1) stands.
gen double wthird = 1/3000
quietly summarize inc [iw=w20]
assert r(Var) == . & r(sd) == . & r(N) == 3000
quietly summarize inc [iw=wthird]
assert r(Var) == . & r(sd) == . & r(N) == 3000
quietly summarize inc
local s = r(sd)
quietly summarize inc [iw=w20], detail
near r(sd) `s' `s' "summarize [iw=w20] detail: sd"
quietly summarize inc [aw=w300]
near r(sum_w) 3e303 3e303 "summarize [aw=w300]: sum_w"
drop _all

* -- invbinomial above one half: an answer just below 1 --
* P(X >= k + 1) = P with k = n - 1 is x^n = P, so 1 - x = 1 - P^(1/n): for
* n = 100 and P = 1 - 1e-12, 1 - x is 1e-14 (1.00000000000005e-14), which
* the doubles below 1 hold to one step of 2^-53; for n = 1000, P = 1 -
* 1e-13, it is 1e-16, one step.
program define binrow
    args n k p gap
    local x = invbinomial(`n', `k', `p')
    if abs((1 - `x') - `gap') > 2^-53 | `x' == . {
        display "invbinomial(`n',`k',`p'): " %21.18f `x'
        exit 9
    }
end
binrow 100 99 1-1e-12 1e-14
binrow 1000 999 1-1e-13 1e-16
