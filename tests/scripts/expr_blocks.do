* Expressions evaluated over many observations: every storage type,
* missing values, by-groups, if and in, and replace reading its own
* variable, across more observations than are evaluated together.
set obs 600
generate double x = _n
generate byte b = mod(_n, 7)
replace b = . if mod(_n, 50) == 0
generate int i = _n * 3
generate long l = -_n
generate float f = _n / 4

* Arithmetic over every storage type; a missing operand gives missing.
generate double s = x + b + i + l + f
assert s == _n + mod(_n, 7) + 3*_n - _n + _n/4 if mod(_n, 50) != 0
count if s == .
assert r(N) == 12

* Division by zero gives missing; missing is larger than every number.
generate double d = x / (b - b)
count if d == .
assert r(N) == 600
count if b > 1000
assert r(N) == 12
count if b > 3 & x <= 100
assert r(N) == 44

* Each operator and kind of function in generated values.
generate double o1 = x - i
assert o1 == -2*_n
generate double o2 = i / x
assert o2 == 3
generate double o3 = x^2
assert o3 == _n*_n
* Whole powers above the third are exact wherever the power is a double.
generate double o3b = x^5
assert o3b == _n*_n*_n*_n*_n
assert 3^4 == 81 & 10^6 == 1000000 & 2^53 == 9007199254740992 & 0.5^10 == 1/1024
generate double o4 = sqrt(i*i)
assert o4 == 3*_n
generate double o5 = mod(i, 7) + inrange(x, 10, 20)
assert o5 == mod(3*_n, 7) + (_n >= 10 & _n <= 20)
generate byte o6 = x > i / 3 - 1
count if o6 == 1
assert r(N) == 600
generate byte o7 = b == 2 | b >= .
count if o7
assert r(N) == 96
generate byte o8 = !(b < 5 & b != 0)
count if o8
assert r(N) == 264

* _n and _N count within by-groups.
generate byte g = _n > 250
sort g
by g: generate int n = _n
by g: generate int N = _N
assert n == _n - 250*g
assert N == 250 + 100*g

* Observations outside if or in are missing.
generate double h = x * 2 if mod(_n, 3) == 0
count if h == .
assert r(N) == 400
assert h == 2*_n if mod(_n, 3) == 0
generate double k = 5 in 10/270
count if k == 5
assert r(N) == 261

* replace reads each observation's old value; a subscript sees the
* observations already replaced.
replace x = x * 2 + 1
assert x == 2*_n + 1
generate double c = 1
replace c = c[_n-1] + 1 if _n > 1
assert c == _n
generate double r = sum(x > 0)
assert r == _n

* cond() and functions; a promotion in the middle of replace.
generate double m = cond(b > 3, sqrt(x), -x)
assert m == sqrt(2*_n + 1) if b > 3
assert m == -(2*_n + 1) if b <= 3
generate byte p = 1
replace p = _n * 1000
assert p == _n * 1000
