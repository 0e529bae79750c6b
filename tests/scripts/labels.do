label define yesno 0 no 1 yes
capture noisily label define yesno 0 no 1 yes
display _rc
label define yesno 1 "Yes!", modify
label define yesno 2 maybe, add
capture noisily label define yesno 1 x, add
display _rc
capture noisily label define yesno 3 "", add
display _rc
label define yesno 2 "", modify
label define s 5 five
label define s 2 two, add
label define s 9 `"nine "9""', add
label define s -1 `"$5 and `x' and \"', add
label list s
label list
label dir
capture noisily label define bad 1.5 x
capture noisily label define bad 1
capture noisily label define 9bad 1 x
capture noisily label list nosuch
capture noisily label drop
capture noisily label frob
label save s yesno using saved
type saved.do
capture noisily label save yesno using saved
label save yesno using saved.do, replace
type saved.do
label save using all
label drop yesno
label dir
label drop _all
label dir
run all
label list
version 5.0
label save s using old
type old.do
