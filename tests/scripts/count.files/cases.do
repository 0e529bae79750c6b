* count: the count in five columns and r(N)
count
display r(N)
input g x
1 3
1 8
2 .
2 6
2 1
end
count
count if x > 5
display r(N)
count in 2/4
count if x > 5 in 1/2
sort g
by g: count if x > 5
display r(N)
count if
count x
