* File names longer than 255 characters: every file command takes them whole
* (a name cut short would write another file), and a name past the path
* buffer is refused before any file is opened.
local dots ""
local i 0
while `i' < 150 {
    local dots "`dots'./"
    local i = `i' + 1
}
local b "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"
set obs 2
generate x = _n
save `dots'`b'_first
replace x = x + 10
save `dots'`b'_second
use `b'_first, clear
assert x[2] == 2
use `dots'`b'_second, clear
assert x[2] == 12

* outsheet keeps the extension it is given; insheet and outfile alike.
outsheet using `dots'`b'.csv, comma
insheet using `b'.csv, clear
assert x[2] == 12
outfile using `dots'`b'_out.txt
confirm file `b'_out.txt

* postfile, post and postclose; log.
postfile h a using `dots'`b'_post
post h (5)
postclose h
use `b'_post, clear
assert a[1] == 5
log using `dots'`b'_log.log
log close
confirm file `b'_log.log

* Past the 4096 bytes of a path: refused with 603, nothing written.
local far ""
local i 0
while `i' < 2100 {
    local far "`far'./"
    local i = `i' + 1
}
capture save `far'toolong
assert _rc == 603
capture confirm file toolong.dta
assert _rc == 601
capture use `far'`b'_first, clear
assert _rc == 603
capture postfile h a using `far'toolong
assert _rc == 603
capture confirm file toolong.dta
assert _rc == 601
capture log using `far'toolong
assert _rc == 603
