* The windowed program's poll in a long loop: count over ten million
* observations of ten mixed variables made by generate, before and after
* a sort. bench_window runs this file in orvexw and in orvex.
set memory 1600m
set obs 10000000
generate double x = uniform()
generate double z = uniform()
generate long i1 = int(uniform()*1000)
generate long i2 = int(uniform()*100000)
generate float f1 = uniform()*100
generate float f2 = uniform()*100
generate double d1 = uniform()*1000 - 500
generate double d2 = uniform()*1000 - 500
generate byte b = int(uniform()*100)
generate str8 s = "alpha"
count if x > .5
count if x > .5
count if x > .5
sort z
count if x > .5
count if x > .5
count if x > .5
