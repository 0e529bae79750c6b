confirm e
confirm existence x
confirm number -3
confirm n 1.5e3
confirm integer number 5
confirm integer number 5.0
confirm number abc
confirm number 5 6
confirm number
confirm junk number 5
confirm new number 5
confirm file lf.txt
confirm file nothere.txt
confirm new file lf.txt
confirm new file brandnew.txt
confirm file brandnew.txt
confirm f lf.txt extra
confirm new var x
confirm nonsense
confirm
scalar x = 2+2
scalar define y = 4
scalar dir = 1
scalar list x
scalar list
scalar l x y
scalar list nosuch
scalar z
scalar _b = 1
scalar x = 1 if 1
display x + dir
scalar drop x
scalar drop
scalar drop nosuch
scalar drop _all
scalar list
which regress
which di
which myado
which myado, all
which regress, all
which nosuchcmd
which
type lf.txt
type crlf.txt
type lfcr.txt, showtabs
type nothere.txt
cat myado.ado
capture debug
display _rc
capture debug m
display _rc
