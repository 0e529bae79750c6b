* inspect: the report of one labelled variable
quietly input v
1
2
2
4
.
end
label define vl 1 "a" 2 "b"
label values v vl
inspect v
