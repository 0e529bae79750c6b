* Number lists: every form, the order, range and count checks, and the codes.
program define nlis
    * nlis "list" "expected" [options]
    args list want opts
    numlist "`list'" `opts'
    if "`r(numlist)'" != "`want'" {
        display "numlist `list' gave [`r(numlist)'], wanted [`want']"
        exit 9
    }
end
program define nlrc
    * nlrc "list" code [options]
    args list code opts
    capture numlist "`list'" `opts'
    if _rc != `code' {
        display "numlist `list' returned `_rc', wanted `code'"
        exit 9
    }
end
nlis "1/5" "1 2 3 4 5"
nlis "5/1" "5 4 3 2 1"
nlis "1(2)9" "1 3 5 7 9"
nlis "10(-3)1" "10 7 4 1"
nlis "10(3)1" "10 7 4 1"
nlis "1 3 : 9" "1 3 5 7 9"
nlis "1 3 to 9" "1 3 5 7 9"
nlis "1, 2,3" "1 2 3"
nlis ".5(.5)2" ".5 1 1.5 2"
nlis "-3/-1 1e-5" "-3 -2 -1 .00001"
nlis "0(.1)1" "0 .1 .2 .3 .4 .5 .6 .7 .8 .9 1"
nlis "3 1 2" "1 2 3" ", sort"
nlis "." "." ", missingokay"
nlis "" "" ", min(0)"
nlrc "2:5" 121
nlrc "1 3 : 3" 121
nlrc "1 3 : 0" 121
nlrc "1 1" 124 ", ascending"
nlrc "3/1" 124 ", ascending"
nlrc "1/3" 124 ", descending"
nlrc "1(.5)2" 126 ", integer"
nlrc "." 127
nlrc "./3" 121 ", missingokay"
nlrc "1/4" 123 ", max(3)"
nlrc "7" 122 ", min(2)"
nlrc "-1" 125 ", range(>=0 <=10)"
nlrc "11" 125 ", range(>=0 <=10)"
nlrc "0" 125 ", range(>0)"
nlrc "1 2" 198 ", ascending descending"
nlrc "1 2" 198 ", min(5000)"
nlrc "1 2" 198 ", range(>0 >1)"
nlrc "a" 121
* r() is cleared first, so a failed list leaves no r(numlist).
numlist "1/3"
capture numlist "a"
if "`r(numlist)'" != "" {
    exit 9
}
