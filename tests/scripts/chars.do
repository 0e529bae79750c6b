quietly input x weight
1 2
end
char _dta[note0] hello world
char _dta[note1] "quoted text"
char x[note0] `"a "quoted" note"'
char wei[unit] kg
char define x[longname] eight
char list
char list x
char dir x[note0]
char list weight[none]
display `"`_dta[note1]'|`x[note0]'|`weight[unit]'"'
char _dta[note0]
char list _dta[]
capture noisily char _dta[x] "no close
capture noisily char nosuch[a] b
capture noisily char x[9a] b
capture noisily char x[a b
capture noisily char frob
char rename x weight
char list
capture noisily char rename x
capture noisily char rename x weight x
