* summarize on 10,000,000 observations of data made as users make them (set
* obs and generate, eleven variables of mixed storage types): the table, the
* detail block, meanonly and weights, each run five times in a loop (the
* weighted detail block, which sorts, once) so that the time set rmsg
* prints for the loop is long enough to read.
* bench/summarize_ab.py runs this file through two programs in turn.
set memory 1600m
set obs 10000000
generate double x = uniform()
generate double z = uniform()
generate long i1 = int(uniform()*1000)
generate long i2 = int(uniform()*100000)
generate float f1 = uniform()*100
generate float f2 = uniform()*100
generate double d1 = uniform()*1000 - 500
generate double d2 = 1e6 + int(uniform()*100000)/100
generate byte b = int(uniform()*100)
generate int w = 1 + int(uniform()*5)
generate str8 s = "alpha"
set rmsg on
* summarize x
local i = 0
while `i' < 5 {
    quietly summarize x
    local i = `i' + 1
}
* summarize d2
local i = 0
while `i' < 5 {
    quietly summarize d2
    local i = `i' + 1
}
* summarize x, meanonly
local i = 0
while `i' < 5 {
    quietly summarize x, meanonly
    local i = `i' + 1
}
* summarize x, detail
local i = 0
while `i' < 5 {
    quietly summarize x, detail
    local i = `i' + 1
}
* summarize x [aweight=f1]
local i = 0
while `i' < 5 {
    quietly summarize x [aweight=f1]
    local i = `i' + 1
}
* summarize d1 [fweight=w]
local i = 0
while `i' < 5 {
    quietly summarize d1 [fweight=w]
    local i = `i' + 1
}
* summarize x [aweight=f1], detail (once: it sorts the values)
quietly summarize x [aweight=f1], detail
* summarize x if b < 50
local i = 0
while `i' < 5 {
    quietly summarize x if b < 50
    local i = `i' + 1
}
