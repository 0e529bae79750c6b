* mlogit refuses an outcome that the regressors set apart and so has no
* finite maximum, and fits as before where a maximum exists. iris.csv is
* R's iris: sl sw pl pw the sepal and petal lengths and widths, sp the
* species 1 (setosa), 2, 3.

insheet using iris.csv, clear double

* Sepal length and width together (neither alone) set setosa apart: the
* fit is refused with the outcome named, whatever the base.
capture noisily mlogit sp sl sw, basecategory(1)
assert _rc == 2000
capture noisily mlogit sp sl sw, basecategory(2)
assert _rc == 2000
capture noisily mlogit sp sl sw, basecategory(3)
assert _rc == 2000
* A failed fit leaves no results.
capture mlogit
assert _rc == 301

* Sepal width alone leaves every outcome overlapping the others: a finite
* maximum, found as multinom(factor(sp) ~ sw) finds it (R 4, nnet):
* logLik -126.268479404, b 18.85837257 -6.118940938 (outcome 2),
* 12.99728026 -4.079084485 (outcome 3); se 3.06428251 .99122259,
* 2.68830946 .84355720.
mlogit sp sw, basecategory(1)
assert abs(e(ll) - (-126.268479404)) < 1e-6
assert abs([2]_b[_cons] - 18.85837257) < 1e-4
assert abs([2]_b[sw] - (-6.118940938)) < 1e-4
assert abs([3]_b[_cons] - 12.99728026) < 1e-4
assert abs([3]_b[sw] - (-4.079084485)) < 1e-4
assert abs([2]_se[sw] - .99122259) < 1e-4
assert abs([3]_se[_cons] - 2.68830946) < 1e-4
