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

* -- summarize, detail: skewness and kurtosis of values of large mean --
* 400 values on a grid of 1/64 (so y + 1e8 and y + 1e10 are exact), their
* moments in exact rational arithmetic (Python):
*   from fractions import Fraction as F; import math
*   y = [F(round((3 + 0.5*x1 + 2*x2 + g + 4*math.sin(0.37*n*n))*64), 64) ...]
*   (x1, x2 on the same grid, g = 1 + 7n mod 4, as generated below)
*   m = sum(y)/400; mk = sum((v - m)**k for v in y)/400
*   m3/m2**1.5 == -0.025347153824308393; m4/m2**2 == 2.3716242792376927
drop _all
set obs 400
gen int n = _n
gen double x1 = round((40 + 10*sin(1.7*n))*64, 1)/64
gen double x2 = round(cos(0.9*n)*64, 1)/64
gen byte g4 = 1 + mod(7*n, 4)
gen double y = round((3 + 0.5*x1 + 2*x2 + g4 + 4*sin(0.37*n*n))*64, 1)/64
gen double Y8 = y + 1e8
gen double Y10 = y + 1e10
gen double w = 1 + mod(n, 3)
program define skewrow
    args v wt
    quietly summarize `v' `wt', detail
    near r(skewness) -0.025347153824308393 2.5e-5 "summarize `v' `wt': skewness"
    near r(kurtosis) 2.3716242792376927 2.4e-3 "summarize `v' `wt': kurtosis"
end
skewrow y
skewrow Y8
skewrow Y10
* With frequency weights: the same values, each taken 1 + mod(n, 3) times.
quietly summarize y [fw=w], detail
local s = r(skewness)
local k = r(kurtosis)
quietly summarize Y10 [fw=w], detail
near r(skewness) `s' abs(`s')*1e-3 "summarize Y10 [fw=w]: skewness"
near r(kurtosis) `k' `k'*1e-3 "summarize Y10 [fw=w]: kurtosis"

* -- oneway and tabulate, summarize(): cells of large mean --
* The same 400 values by g4 (and h = 1 + mod(n, 3) for the cells of a
* two-way table): the analysis of variance and Bartlett's test are those of
* y at y + 1e8 and y + 1e10, unweighted, with aweights (normalised to a mean
* of 1) and with frequency weights. Exact values (Python, y as above):
*   w = {n: F(1 + n % 3) if kind else F(1)}; for aw w = w / mean(w)
*   ss(c) = sum(w (y - m_c)^2), m_c = sum(w y)/sum(w) over c
*   rss = sum of ss over the g4 cells; mss = ss(all) - rss; n_c = sum(w)
*   under fw, else the count; F = (mss/3) / (rss/(N - 4))
*   chi2 = ((N-4) ln(rss/(N-4)) - sum((n_c-1) ln(ss(c)/(n_c-1)))) / Cb,
*   Cb = 1 + (sum 1/(n_c-1) - 1/(N-4)) / 9, logs in mpmath at 40 digits
gen byte h = 1 + mod(n, 3)
program define owrow
    args v mss rss F chi2 rest
    quietly oneway `v' g4 `rest'
    near r(mss) `mss' `mss'*1e-6 "oneway `v' `rest': mss"
    near r(rss) `rss' `rss'*1e-6 "oneway `v' `rest': rss"
    near r(F) `F' `F'*1e-6 "oneway `v' `rest': F"
    near r(chi2bart) `chi2' `chi2'*1e-6 "oneway `v' `rest': Bartlett's chi2"
end
program define owrows
    args v
    owrow `v' 694.8430786132812 9091.503208007813 10.088462191397195 .35687044490587131
    owrow `v' 713.4259425206219 9100.898891311164 10.347573963559848 .30936707921560831 "[aw=w]"
    owrow `v' 1426.8518850412438 18201.79778262233 20.79966887624656 .71746650889585071 "[fw=w]"
    * The cells of one column of g4 by h, and of two columns with aweights.
    owrow `v' 225.47959830199147 3262.1529245087595 2.9951945292563678 2.2854505163643636 "if h == 2"
    owrow `v' 567.3137918142352 5758.330264692388 8.604126927019285 .83421473370354139 "if h != 2 [aw=w]"
end
owrows y
owrows Y8
owrows Y10
