* Keyword search over key files: the listing, matching rules, the files
* searched by default and the messages on bad lines.
set obs 1
search reg, using(k)
assert r(matches) == 1 & r(entries) == 4

* Abbreviations of keywords, exact words, or, entry mode, classes.
quietly search re, using(k)
assert r(matches) == 0
quietly search regr, using(k) exact
assert r(matches) == 0
quietly search regress, using(k) exact
assert r(matches) == 1
quietly search regress eight, using(k)
assert r(matches) == 0
quietly search regress eight, using(k) or
assert r(matches) == 2
quietly search reg, using(k) entry
assert r(matches) == 1
quietly search reg, using(k) entry exact
assert r(matches) == 0
quietly search eight, using(k) class(manual)
assert r(matches) == 1
quietly search reg, using(k) manual
assert r(matches) == 0
quietly search smi, using(k) author
assert r(matches) == 1
* The historical entry only with historical; the last entry without a
* blank line after it is still found.
quietly search summ, using(k)
assert r(matches) == 0
quietly search summ, using(k) historical
assert r(matches) == 1
quietly search frequency, using(k)
assert r(matches) == 1
quietly search linear of the, using(k)
assert r(matches) == 0

* The default files: orvex1.key to orvex10.key and user.key.
quietly search common
assert r(matches) == 3 & r(entries) == 3

search eight tab, using(k) or nodetail noseparate
search reg, using(k) nodetail
capture noisily search , exact
assert _rc == 198
capture noisily search reg, using(nosuch)
assert _rc == 601
capture noisily search reg, using(long)
assert _rc == 611
assert r(matches) == 0 & r(entries) == 0
