* list: the table and display layouts, labels and observation numbers
label define sexlab 1 male 2 female
input byte sex:sexlab w str20 name
1 10.5 "Alexander the Great"
2 20 Bo
3 . ""
end
list
list, nolabel
list, noobs
list w name in 2/3
list if sex == 1
list sex w, display
list name, d
input byte grp
1
1
2
sort grp
by grp: list w, noobs
* Seven variables take the display layout unless it is switched off.
input a b c d e f g, clear
1 2 3 4 5 6 7
end
list
list, nodisplay
list a-f
list, junk
* The numbers widen with the last observation of the range.
input x, clear
1
end
set obs 10001
list in 1/2
list in 998/1000
list in 10000/10001
