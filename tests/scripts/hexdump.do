* hexdump: the dump with its repeat marks and rulers, the analysis report
* and its r() results, and the range options.
set obs 1
hexdump same32.bin
hexdump all.bin, to(80)
hexdump all.bin, from(17) to(40)
capture noisily hexdump all.bin, from(20) to(5)
assert _rc == 198
capture noisily hexdump all.bin, from(-1)
assert _rc == 198
capture noisily hexdump nosuch.bin
assert _rc == 601

hexdump crlf.txt, analyze
assert r(DOS) == 1 & r(lnum) == 1 & r(lmin) == 3 & r(lmax) == 3 & r(eoleof) == 1
assert "`r(format)'" == "ASCII"
quietly hexdump ab.txt, analyze
assert r(lnum) == 1 & r(lmin) == 2 & r(eoleof) == 0 & r(filesize) == 2
quietly hexdump empty.txt, analyze
assert r(lnum) == 0 & r(lmin) == . & r(lmax) == . & r(eoleof) == 0
assert "`r(format)'" == "BINARY"
hexdump mixed.bin, tabulate results noextended
assert r(Mac) == 2 & r(Unix) == 2 & r(ctl) == 3 & r(c200) == 1 & r(lnum) == 4
assert r(l1) == 2 & r(l2) == 1 & r(l3) == 1 & r(l4) == 8
assert "`r(format)'" == "BINARY"
