* anova: the refusals of the command line, each with its message and code
quietly input y a b x w
1 1 1 1 2
3 1 1 2 2
5 1 2 3 4
7 1 2 1 1
3 2 1 2 1
5 2 1 3 1
11 2 2 1 1
13 2 2 2 1
end
capture noisily anova
display _rc
capture noisily anova y a a
display _rc
capture noisily anova y a*b b*a
display _rc
capture noisily anova y / a
display _rc
capture noisily anova y a*b*x*w*a*b*x*w*y
display _rc
capture noisily anova y a*a
display _rc
capture noisily anova y a x, category(a) continuous(a)
display _rc
capture noisily anova y a x, category(a) continuous(b)
display _rc
capture noisily anova y a b x, category(a) continuous(b)
display _rc
capture noisily anova y a b, bse(a)
display _rc
capture noisily anova y a b, bseunit(a)
display _rc
capture noisily anova y a b, grouping(a)
display _rc
capture noisily anova y a b a*b [aw=w], repeated(b)
display _rc
capture noisily anova y a, repeated(b)
display _rc
capture noisily anova y a x, repeated(x) continuous(x)
display _rc
capture noisily anova y a b, repeated(b b)
display _rc
capture noisily anova y a b, repeated(b) bse(a+b)
display _rc
capture noisily anova y a b, repeated(b) bse(a*b)
display _rc
capture noisily anova y a b, repeated(b) bse(x)
display _rc
capture noisily anova y a if y > 100
display _rc
capture noisily anova y a in 1
display _rc
quietly anova y a b
capture noisily test a*b
display _rc
capture noisily test a, symbolic / b
display _rc
capture noisily test a*
display _rc
