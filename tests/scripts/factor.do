* factor of two variables: table, scores, rotation, replay and refusals
quietly input x1 x2
1 1
-1 0
0 -1
0 0
end
factor x1 x2
assert r(N) == 4 & r(k_f) == 1
assert abs(r(lambda1) - .75) < 1e-12 & abs(r(lambda2) + .25) < 1e-12
score f1
assert abs(f1 - 1) < 1e-6 in 1
assert abs(f1 + .5) < 1e-6 in 2/3
assert abs(f1) < 1e-6 in 4
rotate
factor
capture factor x1 x2, ml
assert _rc == 102
capture factor x1 x2, covariance
assert _rc == 198
capture factor x1 x2, factors(3)
assert _rc == 198
generate c = 3
factor x1 c x2, pcf
quietly factor x1 x2, pc
capture rotate
assert _rc == 301
capture score s, bartlett
assert _rc == 198
* no component above mineigen: the results hold no factor, and the table
* the uniquenesses alone (correlation 1/2, eigenvalues 3/2 and 1/2)
factor x1 x2, pcf mineigen(2)
assert r(N) == 4 & r(k_f) == 0
assert abs(r(lambda1) - 1.5) < 1e-12 & abs(r(lambda2) - .5) < 1e-12
factor
capture rotate
assert _rc == 301
