* Commands as users run them, on data made as users make it: by set obs and
* generate, by use of a saved file and by insheet, each before and after a
* sort on a random key. bench/commands_vs_pandas.py runs this file through
* bench_commands, which times every line, and does the same work in pandas.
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
replace s = "omega" if uniform() < 0.5
* generated
count if x > 0.5 & z < 0.5
generate double y = x*2 + 1
replace y = x*2 + 1
generate double w = ln(x) + sqrt(z)
summarize x
drop y w
sort x
* generated, sorted
count if x > 0.5 & z < 0.5
generate double y = x*2 + 1
replace y = x*2 + 1
generate double w = ln(x) + sqrt(z)
summarize x
drop y w
sort x
save bench_commands, replace
outsheet using bench_commands.csv, comma replace
drop _all
use bench_commands
* used
count if x > 0.5 & z < 0.5
generate double y = x*2 + 1
replace y = x*2 + 1
generate double w = ln(x) + sqrt(z)
summarize x
drop y w
sort d1
* used, sorted
count if x > 0.5 & z < 0.5
generate double y = x*2 + 1
replace y = x*2 + 1
generate double w = ln(x) + sqrt(z)
summarize x
drop y w
drop _all
insheet using bench_commands.csv, double
* read as text
count if x > 0.5 & z < 0.5
generate double y = x*2 + 1
replace y = x*2 + 1
generate double w = ln(x) + sqrt(z)
summarize x
drop y w
sort z
* read as text, sorted
count if x > 0.5 & z < 0.5
generate double y = x*2 + 1
replace y = x*2 + 1
generate double w = ln(x) + sqrt(z)
summarize x
drop y w
drop _all
* binary outcome on ten regressors, 1,000,000 observations
set obs 1000000
generate double x1 = invnorm(uniform())
generate double x2 = invnorm(uniform())
generate double x3 = invnorm(uniform())
generate double x4 = invnorm(uniform())
generate double x5 = invnorm(uniform())
generate double x6 = invnorm(uniform())
generate double x7 = invnorm(uniform())
generate double x8 = invnorm(uniform())
generate double x9 = invnorm(uniform())
generate double x10 = invnorm(uniform())
generate double u = uniform()
generate byte y = 0.5 + 0.3*x1 - 0.2*x2 + 0.1*x3 + 0.4*x4 - 0.1*x5 + 0.2*x6 + ln(u/(1-u)) > 0
logit y x1-x10
probit y x1-x10
correlate x1-x10
