* summarize and _pctile add every value, weight and squared deviation with
* compensation: sums whose large values cancel inside one block of values,
* across the edges of blocks and under weights come out exact. Each total
* was computed in python 3 from the same doubles, exactly (math.fsum, or
* fractions.Fraction for the variances); the line stands beside each row.

* The sum, sum of weights and mean of v in every form of summarize:
* "sums v w sum sum_w" with w "" or a weight clause.
program define sums
    args v w sum sumw
    quietly summarize `v' `w'
    assert r(sum) == `sum' & r(sum_w) == `sumw' & r(mean) == `sum' / `sumw'
    quietly summarize `v' `w', meanonly
    assert r(sum) == `sum' & r(sum_w) == `sumw' & r(mean) == `sum' / `sumw'
    quietly summarize `v' `w', detail
    assert r(sum) == `sum' & r(sum_w) == `sumw' & r(mean) == `sum' / `sumw'
end
* The same under each weight kind: "weighted v w sum sum_w", w a variable.
program define weighted
    args v w sum sumw
    sums `v' "[aweight=`w']" `sum' `sumw'
    sums `v' "[fweight=`w']" `sum' `sumw'
    sums `v' "[pweight=`w']" `sum' `sumw'
    sums `v' "[iweight=`w']" `sum' `sumw'
end
* The variance against its exact value, in the table and the detail block
* (the second value, when given, is the detail block's).
program define variance
    args v w want wantd
    if "`wantd'" == "" {
        local wantd `want'
    }
    quietly summarize `v' `w'
    assert reldif(r(Var), `want') < 1e-14
    quietly summarize `v' `w', detail
    assert reldif(r(Var), `wantd') < 1e-14
end

* 1e16, 1, -1e16: the total is 1 and the mean 1/3.
*   math.fsum([1e16, 1, -1e16]) == 1.0
set obs 3
generate double v = 1e16 in 1
replace v = 1 in 2
replace v = -1e16 in 3
sums v "" 1 3
summarize v
assert r(sum) == 1 & r(mean) == 1/3
summarize v, meanonly
assert r(sum) == 1 & r(mean) == 1/3
summarize v, detail
assert r(sum) == 1 & r(mean) == 1/3

drop _all
set obs 5000
generate w = 1 + mod(_n, 4)
* Cancellation inside a block: 1e16, 0.375, -1e16 repeated.
*   a = [[1e16, 0.375, -1e16][i % 3] for i in range(5000)]
*   math.fsum(a) == 10000000000000626.0
*   w = [1 + (i + 1) % 4 for i in range(5000)]
*   math.fsum(x * y for x, y in zip(w, a)) == 1562.25; sum(w) == 12500
generate double a = cond(mod(_n, 3) == 1, 1e16, cond(mod(_n, 3) == 2, 0.375, -1e16))
sums a "" 10000000000000626 5000
weighted a w 1562.25 12500
* Cancellation across the edges of blocks: 1e16 ends the 2048th and the
* 4096th value and -1e16 follows it, among values 0.375; the weights we are
* those of w but 1 where -1e16 stands, as at 1e16.
*   e = [1e16 if i in (2048, 4096) else -1e16 if i in (2049, 4097) else 0.375
*        for i in range(1, 5001)]
*   we = [1 if i in (2049, 4097) else 1 + i % 4 for i in range(1, 5001)]
*   math.fsum(e) == 1873.5; math.fsum(x * y for x, y in zip(we, e)) == 4685.25
*   sum(we) == 12498
generate double e = 0.375
replace e = 1e16 if _n == 2048 | _n == 4096
replace e = -1e16 if _n == 2049 | _n == 4097
generate we = cond(_n == 2049 | _n == 4097, 1, w)
sums e "" 1873.5 5000
weighted e we 4685.25 12498
* Amounts in quarters around a large level: the mean and the spread. The
* squared deviations are taken about the mean as a double (1e15 + 0.875
* where the weighted mean is 1e15 + 0.85), as one compensated pass of them
* sums them.
*   c = [1e15 + 0.25 * (i % 8) for i in range(5000)]
*   math.fsum(c) == 5.000000000000004e+18
*   m = sum(map(F, c)) / 5000; float(sum((F(x) - m)**2 for x in c) / 4999)
*     == 0.3281906381276255
*   math.fsum(x * y for x, y in zip(w, c)) == 1.250000000000001e+19
*   mean = 1.250000000000001e+19 / 12500
*   m2 = math.fsum(y * (x - mean) * (x - mean) for x, y in zip(c, w))
*   m2 / 12500 * 5000 / 4999 == 0.30318563712742547     # aweight, pweight; detail, every kind
*   m2 / 12499 == 0.30314925194015524                   # fweight; table, iweight
generate double c = 1e15 + 0.25 * mod(_n - 1, 8)
sums c "" 5.000000000000004e+18 5000
variance c "" 0.3281906381276255
weighted c w 1.250000000000001e+19 12500
variance c "[aweight=w]" 0.30318563712742547
variance c "[fweight=w]" 0.30314925194015524
variance c "[pweight=w]" 0.30318563712742547
variance c "[iweight=w]" 0.30314925194015524 0.30318563712742547
* Equal frequency weights of 1e300 count 6e300 observations: the variance
* is the mean square with N / (N - 1), in the table and the detail block.
*   w = F(1e300); xs = [F(1e16), F(0.375), F(-1e16)] * 2; W = 6 * w
*   m = sum(w * x for x in xs) / W; float(sum(w * (x - m)**2 for x in xs)
*     / (W - 1)) == 6.666666666666667e+31
preserve
keep in 1/6
generate double huge = 1e300
variance a "[fweight=huge]" 6.666666666666667e+31
restore
* A large weight first, ones after it: the sum of weights keeps the ones.
*   b = [1e16] + [1] * 4999; math.fsum(b) == 10000000000005000.0 (4999 rounds
*   to even)
generate double b = cond(_n == 1, 1e16, 1)
generate one = 1
weighted one b 10000000000005000 10000000000005000
quietly summarize one [fweight=b]
assert r(N) == 10000000000005000

* The total weight of the weighted percentiles: 3,502 observations, x from
* 3,502 down to 1; weight 2^53 on the first, 1 on the next 3,000, 2 on the
* next 500 and C = 2^53 + 3000 + 1000 - 400 on the last. W = 2^53 + 3000 +
* 1000 + C, and the weight cumulated in x's order reaches W/2 exactly at the
* 101st smallest value (C and 100 twos), so the median is the mean of the
* 101st and 102nd smallest: 101.5.
*   wt = [2.0**53] + [1.0] * 3000 + [2.0] * 500 + [2.0**53 + 3600]
*   math.fsum(wt) / 2 == 2.0**53 + 3600 + 200
drop _all
set obs 3502
generate double x = 3503 - _n
generate double wt = cond(_n <= 3001, 1, 2)
replace wt = 9007199254740992 in 1
replace wt = 9007199254744592 in l
_pctile x [aweight=wt], percentiles(50)
assert r(r1) == 101.5
_pctile x [fweight=wt], percentiles(50)
assert r(r1) == 101.5
_pctile x [pweight=wt], percentiles(50)
assert r(r1) == 101.5
quietly summarize x [aweight=wt], detail
assert r(p50) == 101.5 & r(sum_w) == 18014398509489584
quietly summarize x [fweight=wt], detail
assert r(p50) == 101.5 & r(sum_w) == 18014398509489584

* Equal weights give the percentiles of no weights also where their total
* is beyond the largest double (ten weights of 8e307). Of 1, 2, ..., 10 the
* 10th, 50th and 90th percentiles fall exactly on the 1st, 5th and 9th
* value's share and are means, 1.5, 5.5, 9.5; the 25th and 75th fall
* inside the 3rd and 8th, and the 1st, 5th, 95th and 99th inside the 1st,
* 1st, 10th and 10th.
program define equalw
    args kind
    _pctile y [`kind'=w], percentiles(10 25 50 75 90)
    assert r(r1) == 1.5 & r(r2) == 3 & r(r3) == 5.5 & r(r4) == 8 & r(r5) == 9.5
    _pctile y [`kind'=w]
    assert r(r1) == 5.5
    quietly summarize y [`kind'=w], detail
    assert r(p1) == 1 & r(p5) == 1 & r(p10) == 1.5 & r(p25) == 3 & r(p50) == 5.5
    assert r(p75) == 8 & r(p90) == 9.5 & r(p95) == 10 & r(p99) == 10
end
drop _all
set obs 10
generate y = _n
generate double w = 8e307
equalw aweight
equalw fweight
equalw pweight

* _qreg's q_v is the first value of y at which the running weight share
* reaches q. Equal weights reach it where weights of 1 do: of 1, ..., n each
* with weight w, the share after k values is k/n, reached by q = k/n at the
* k-th value (the share after 1 of 10 values of 1/3 is 0.1, not less).
program define qregeqw
    args n w q expect
    drop _all
    quietly set obs `n'
    generate y = _n
    generate double w = `w'
    quietly _qreg y [aweight=w], quantile(`q')
    assert r(q_v) == `expect'
end
qregeqw 10 1/3 .1 1
qregeqw 10 1/3 .5 5
qregeqw 10 1/3 .9 9
qregeqw 10 0.7 .3 3
qregeqw 14 0.1 .5 7
