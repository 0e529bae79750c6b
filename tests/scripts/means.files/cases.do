* Tables of means: tabulate with summarize(), and oneway's table
input g h y w
1 1 1 1
1 2 3 2
2 1 2 1
2 2 4 1
2 2 6 .5
3 1 5 3
. 1 7 1
end
label variable y "Weight of the cat"
label define gl 1 "low" 2 "middle" 3 "high"
label values g gl
* One grouping variable: the statistics under the response's title, the
* labels of the groups, a one-observation group with a deviation of 0.
tabulate g, summarize(y)
tabulate g, summarize(y) nolabel nostandard
tabulate g, summarize(y) means missing
* Analytic weights add the observation counts.
tabulate g [aw=w], summarize(y)
* Two grouping variables: a combination never observed shows "." and a
* frequency of 0; the Total column and row pool the cells.
tabulate g h, summarize(y)
tabulate g h [aw=w], summarize(y) nostandard
tabulate g h, summarize(y) nomeans nostandard nofreq
* Columns beyond a panel's width go to further panels, or one with wrap.
generate k = _n
tabulate h k, summarize(y) means
tabulate h k, summarize(y) means wrap
* A long list of statistics and title: the names on one line, "of" and
* the title on the next.
label variable y "the weight of the cat measured on the kitchen scale"
tabulate g h, summarize(y) means standard freq obs
* Errors, and no observations.
tabulate g, summarize(nosuch)
tabulate g h, summarize(y) bonferroni
tabulate g if y > 100, summarize(y)
display _rc
