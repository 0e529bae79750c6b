* oneway: the table, Bartlett's test and a comparison table
quietly input y g
3 1
5 1
4 1
8 1
7 2
9 2
6 2
2 3
1 3
4 3
3 3
5 3
end
label variable y "response"
oneway y g
oneway y g, noanova bonferroni
