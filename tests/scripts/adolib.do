* Ado-files on the ado path load themselves when their word is typed: from
* the current directory and from its letter subfolder; a failed load and a
* file that does not define its program are reported; discard forgets them,
* and the size limit drops the least recently used.
input x
1
2
3
4
end
mysum x
assert r(N) == 4 & r(sum) == 10
assert "`r(var)'" == "x"
mysum x if x > 1 in 1/3, scale(2)
assert r(N) == 2 & r(sum) == 10
* temporary variables are gone after the program
describe, short
myargs alpha beta, gamma
assert "`r(first)'" == "alpha" & "`r(second)'" == "beta,"
assert "`r(head)'" == "alpha" & "`r(tail)'" == " beta, gamma"
capture badload
assert _rc == 198
capture badhelp
assert _rc == 199
capture onlysub
assert _rc == 199
capture nosuch
assert _rc == 199
* a word that is no name never reaches a file
capture ../mysum
assert _rc == 199
program define mine
    display "still here"
end
discard
capture program drop mysum
assert _rc == 111
mine
mysum x
assert r(N) == 4
* an ado-file that runs another ado-file's command while it loads: both
* programs are auto-loaded, and discard forgets both
zza first second
assert "$ZZA" == "first second" & "$ZZB" == "loadtime arg"
discard
capture program drop zza
assert _rc == 111
capture program drop zzb
assert _rc == 111
* past the size limit the least recently used auto-loaded program goes
set adosize 10
bigone
bigtwo
assert "$R" == "bigtwo"
capture program drop bigone
assert _rc == 111
program drop bigtwo
