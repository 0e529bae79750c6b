* First moments are summed exactly: 1e16, .375 and -1e16 repeated over
* 30,000 observations, with weights 1 to 4 that meet each value equally
* often, so the large values cancel and the mean is .125 under every
* weight. The exact values, from python 3:
*   xs = [[1e16, .375, -1e16][(i - 1) % 3] for i in range(1, 30001)]
*   ws = [1 + i % 4 for i in range(1, 30001)]
*   math.fsum(xs) == 3750.0
*   math.fsum(w * x for w, x in zip(ws, xs)) == 9375.0, math.fsum(ws) == 75000.0
* Analytic weights are rescaled to w / 2.5, and each rescaled product is
* rounded: math.fsum((w / 2.5) * x for w, x in zip(ws, xs)) / 30000
* == 0.12500000000000003.
set memory 8m
set obs 30000
generate double x = cond(mod(_n - 1, 3) == 0, 1e16, cond(mod(_n - 1, 3) == 1, .375, -1e16))
generate double y = 1
generate w = 1 + mod(_n, 4)

* matrix accum: the sums in the _cons row and the means, raw and about the
* means ("accum weight sum N").
program define accum
    args wt sum n
    matrix accum A = y x `wt', means(m)
    assert A[3,2] == `sum' & A[3,3] == `n' & m[1,2] == .125
    matrix accum A = y x `wt', deviations means(m)
    assert A[3,2] == `sum' & A[3,3] == `n' & m[1,2] == .125
end
accum "" 3750 30000
accum "[fweight=w]" 9375 75000
accum "[iweight=w]" 9375 75000
accum "[pweight=w]" 9375 75000
matrix accum A = y x [aweight=w], means(m)
assert reldif(m[1,2], .125) < 1e-13
matrix accum A = y x [aweight=w], deviations means(m)
assert reldif(m[1,2], .125) < 1e-13

* regress: the constant alone is the mean, with and without weights, and
* a column of ones without a constant takes its place.
quietly regress x
assert _b[_cons] == .125
quietly regress x [fweight=w]
assert _b[_cons] == .125
quietly regress x y, noconstant
assert _b[y] == .125
quietly regress x [aweight=w]
assert reldif(_b[_cons], .125) < 1e-13
