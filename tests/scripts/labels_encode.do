quietly input str8 s
b
a
b
""
end
encode s, generate(n)
label list n
assert n == 2 in 1
assert n == 1 in 2
assert n == 2 in 3
assert n == . in 4
label define e 1 b
encode s, gen(m) label(e)
label list e
assert m == 1 if s == "b"
assert m == 2 if s == "a"
decode m, gen(d)
assert d == s
decode m, gen(d1) maxlength(1)
assert d1 == substr(s, 1, 1)
label define e 3 "longer", add
capture noisily decode s, gen(z)
capture noisily encode n, gen(z)
label values n
capture noisily decode n, gen(z)
label values n nosuch
capture noisily decode n, gen(z)
capture noisily decode m, gen(z) maxlength(0)
capture noisily encode s
capture noisily label values s e
