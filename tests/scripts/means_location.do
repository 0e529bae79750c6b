* Tables of means and the comparison of means for values of large mean:
* 400 values on a grid of 1/64 at y + 1e10 (exact in doubles), by g4 and h.
* Each standard deviation and difference of means below is the exact one
* to the digits shown (Python, y as generated here):
*   from fractions import Fraction as F; import math
*   y = {n: F(round((3 + 0.5*x1 + 2*x2 + g4 + 4*math.sin(0.37*n*n))*64), 64)}
*   aweights: sqrt(sum(w (y - m)^2) / sum(w) * n / (n - 1)), m = sum(w y)/sum(w)
*   fweights: sqrt(sum(w (y - m)^2) / (sum(w) - 1))
*   '%.8g' % sd over each cell, row, column and the whole; the differences
*   of the unweighted cell means '%.6g' (.6953125 exactly, shown .695313)
set obs 400
gen int n = _n
gen double x1 = round((40 + 10*sin(1.7*n))*64, 1)/64
gen double x2 = round(cos(0.9*n)*64, 1)/64
gen byte g4 = 1 + mod(7*n, 4)
gen double y = round((3 + 0.5*x1 + 2*x2 + g4 + 4*sin(0.37*n*n))*64, 1)/64
gen double Y10 = y + 1e10
gen double w = 1 + mod(n, 3)
gen byte h = 1 + mod(n, 3)
tabulate g4 h [aw=w], summarize(Y10) nomeans
tabulate g4 [fw=w], summarize(Y10) nomeans
oneway Y10 g4, bonferroni noanova
