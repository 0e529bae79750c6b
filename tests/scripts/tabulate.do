* tabulate: the layouts of the one-way and two-way tables
quietly input byte g str3 s x
1 "b" 1
1 "a" 2
2 "a" 2
2 "" 3
3 "b" .
end
label define gl 1 "low" 2 "high"
label values g gl
label variable x "the x value"
tabulate g
tabulate s, missing
tabulate x, missing
tabulate g, plot
tabulate g s, row chi2
tabulate g x in 1/3, nofreq cell
drop _all
quietly input r c
1 1
1 2
1 3
1 4
1 5
1 6
end
tabulate r c
