* anova: partial and sequential tables, error terms and a test of terms
quietly input y a b
1 1 1
3 1 1
5 1 2
7 1 2
3 2 1
5 2 1
11 2 2
13 2 2
end
anova y a b a*b
anova, sequential
anova y a / b|a /
test a / b|a
