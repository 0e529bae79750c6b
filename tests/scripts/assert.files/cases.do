* assert: contradictions, the null assertion, rc0 and by-groups
input g x y
1 1 .
1 0 2
1 3 3
1 4 4
1 5 5
2 0 6
2 7 7
2 8 8
2 9 9
2 10 10
end
assert x > 0
assert x > 0, rc0
capture assert x > 0
display _rc
assert x > 0 in 3/5
assert x == 0 in 2
assert 1 == 2
assert 1 == 1
assert x > 0 if 0
* A missing value counts as true.
assert y
assert y > 2
* An expression that cannot differ is evaluated once, shown with debug.
set debug on
assert 1 == 1
assert x[3] == 3
assert x[2] == 3
assert x > -1
set debug off
* group() numbers the observations, so it is evaluated for each one.
assert group(2) == 1
sort g
by g: assert x > 0
by g: assert x > 0 if x != 10, rc0
by g: assert x < 10
assert
assert x > 0, junk
