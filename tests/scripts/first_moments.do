* First moments are summed exactly: 1e16, .375 and -1e16 repeated over
* 30,000 observations, with weights 1 to 4 that meet each value equally
* often, so the large values cancel and the mean is .125 under every
* weight. The exact values, from python 3:
*   xs = [[1e16, .375, -1e16][(i - 1) % 3] for i in range(1, 30001)]
*   ws = [1 + i % 4 for i in range(1, 30001)]
*   math.fsum(xs) == 3750.0
*   math.fsum(w * x for w, x in zip(ws, xs)) == 9375.0, math.fsum(ws) == 75000.0
* Analytic weights (and sampling weights where a command takes them so)
* sum to the count: the sum of x is 9375 * 30000 / 75000 == 3750.0 and
* the mean .125 again. Weights scaled by 1e-20 and 1e300 give the same
* exact values:
*   c = 1e300; from fractions import Fraction as F
*   float(sum(F(w * c) * F(x) for w, x in zip(ws, xs)) * 30000
*         / sum(F(w * c) for w in ws)) == 3750.0
* There the products w x carry every bit of the weight, and the
* compensated sums hold them to about the square of the unit roundoff
* times the sum of their sizes, 5e20 where the total is 3750 (1e-14
* relative); whole weights keep them exact.
set memory 8m
set obs 30000
generate double x = cond(mod(_n - 1, 3) == 0, 1e16, cond(mod(_n - 1, 3) == 1, .375, -1e16))
generate double y = 1
generate w = 1 + mod(_n, 4)
generate double c = mod(_n, 5)
generate double tiny = w * 1e-20
generate double huge = w * 1e300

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
accum "[aweight=w]" 3750 30000

* Sampling weights of 1e300 sum to the count in regress alone (matrix
* accum and summarize take their sum as N, and 1e16 of them overflows).
program define scaled
    args wt accum
    if "`accum'" != "" {
        matrix accum A = y x `wt', means(m)
        assert reldif(A[3,2], 3750) < 1e-13 & A[3,3] == 30000 & reldif(m[1,2], .125) < 1e-13
        matrix accum A = y x `wt', deviations means(m)
        assert reldif(A[3,2], 3750) < 1e-13 & A[3,3] == 30000 & reldif(m[1,2], .125) < 1e-13
        quietly summarize x `wt'
        assert reldif(r(mean), .125) < 1e-13
    }
    quietly regress x `wt'
    assert reldif(_b[_cons], .125) < 1e-13
end
scaled "[aweight=tiny]" accum
scaled "[aweight=huge]" accum
scaled "[pweight=tiny]"
scaled "[pweight=huge]"

* regress: the constant alone is the mean under every weight (sampling
* weights as analytic ones with a robust variance), and a column of ones
* without a constant takes its place. c = mod(_n, 5) meets each value of x
* and w equally often, so its slope is 0 and the constant the mean again:
*   cs = [i % 5 for i in range(1, 30001)]; with the weighted means mx, mc,
*   sum(F(w) * (F(x) - mx) * (c - mc) for w, x, c in zip(ws, xs, cs)) == 0
program define constant
    args wt
    quietly regress x `wt'
    assert _b[_cons] == .125
    quietly regress x y `wt', noconstant
    assert _b[y] == .125
    quietly regress x c `wt'
    assert _b[_cons] == .125 & _b[c] == 0
end
constant ""
constant "[fweight=w]"
constant "[iweight=w]"
constant "[aweight=w]"
constant "[pweight=w]"

* summarize, plain and with detail.
program define smean
    args wt
    quietly summarize x `wt'
    assert r(mean) == .125
    quietly summarize x `wt', detail
    assert r(mean) == .125
end
smean ""
smean "[fweight=w]"
smean "[iweight=w]"
smean "[aweight=w]"
smean "[pweight=w]"

* regress with a slope refined on the residuals: the residuals 1e16 - .125
* and -1e16 - .125 keep the .125 that a double drops, under weights scaled
* by powers of ten whose products carry every bit of the weight. The
* slopes and the constant are exact as above (the weights' rounding keeps
* each value meeting each weight equally often), and so is rss, the
* analytic and sampling weights moved to the count:
*   for s in (1e-5, 1e-10, 1e-15, 1e-20, 1e20):
*     w2 = [F(w * s) for w in ws]; W = sum(w2)
*     float(sum(a * (F(x) - F(1, 8)) ** 2 for a, x in zip(w2, xs)) * 30000 / W)
*       == 2.0000000000000001e+36
* A double holds b to its last digit after one step of the refinement, so
* the constant is checked to 1e-15 and the slope of c to 1e-15 about 0.
program define refined
    args scale wt
    capture drop ww
    generate double ww = w * `scale'
    quietly regress x y [`wt'=ww], noconstant
    assert reldif(_b[y], .125) < 1e-15 & reldif(e(rss), 2.0000000000000001e+36) < 1e-15
    quietly regress x c [`wt'=ww]
    assert reldif(_b[_cons], .125) < 1e-15 & abs(_b[c]) < 1e-15
    assert reldif(e(rss), 2.0000000000000001e+36) < 1e-15
    quietly regress x c y [`wt'=ww], noconstant
    assert reldif(_b[y], .125) < 1e-15 & abs(_b[c]) < 1e-15
    assert reldif(e(rss), 2.0000000000000001e+36) < 1e-15
end
refined 1e-5 aweight
refined 1e-10 aweight
refined 1e-15 aweight
refined 1e-20 aweight
refined 1e20 aweight
refined 1e-5 pweight
refined 1e-20 pweight
refined 1e20 pweight
