* tabdisp: tables of values already in the data
input a b str6 s x y
1 1 "one" 1.5 10
1 2 "two" 2.25 20
2 1 "one" 3 .
2 2 "two" 4.125 40
3 1 "one" 5 50
. 2 "two" 6 60
1 1 "one" 99 99
end
label variable x "The x value"
* One indexing variable: the columns are the cell variables; the second
* observation of a=1 b=1 is not shown, the first one is.
tabdisp a, cellvar(x y)
* Two: a missing cell is blank, or "." with missing; the missing row
* value is "." or, with totals, "Total".
tabdisp a b, cellvar(x)
tabdisp a b, cellvar(x y) totals missing
tabdisp a, cellvar(y) totals
* Three: super-columns framed by dashes over their columns.
tabdisp a b s, cellvar(x)
* By groups, and concise leaving out rows without values.
tabdisp a, cellvar(y) by(b) concise
* format(): a fixed format of width 12 widens the cells to 12; with a cell
* width of 8 the same decimals are kept in 8 columns.
tabdisp b, cellvar(x) format(%12.2f)
tabdisp b, cellvar(x) format(%12.2f) cellwidth(8)
* A date-formatted cell variable keeps its date format.
generate d = 14000 + a
format d %d
tabdisp b if a < 3, cellvar(d) format(%9.2f)
* A string row variable, left-aligned labels and value labels.
label define bl 1 "first" 2 "second"
label values b bl
tabdisp s b, cellvar(y) left
* Columns that do not fit on a line go to panels of their own, each with its
* title block; three indexing variables whose super-columns do not fit show
* the super-column variable as the last by variable.
generate c = _n * 1000000
set display linesize 40
tabdisp a c, cellvar(y)
tabdisp a c s if a < 3, cellvar(y)
set display linesize 79
* Under by, one table per group.
sort b a y
by b: tabdisp a, cellvar(y)
* Errors.
tabdisp a b s x, cellvar(y)
tabdisp a
tabdisp a, cellvar(y) cellwidth(3)
tabdisp a, cellvar(y) format(%q)
tabdisp a, cellvar(y) bogus
tabdisp a if a > 100 & a < ., cellvar(y)
display _rc
* Five cell variables with long titles: the cells widen to the longest
* title only while all five fit on a line, else from the data width while
* they still fit; center places values and strings in the middle.
drop _all
input a v1 v2 v3 v4 v5 str5 s
1 1.5 2 3 4 5 "ab"
2 10 20 30 40 50 "cde"
end
label variable v1 "first long title here"
label variable v2 "second title"
label variable v3 "third title"
label variable v4 "fourth title"
label variable v5 "fifth title"
tabdisp a, cellvar(v1 v2 v3)
tabdisp a, cellvar(v1 v2 v3 v4 v5)
tabdisp a, cellvar(v1 s) center
