* input: typed observations, refused tokens, value labels and automatic
set memory 8m
input
input x y
1 2
3 4
end
sort y
* A word that is no number is refused and the whole line asked again.
input
5 abc
5 1
end
list
describe, short
* D is read as E; signs stay with their numbers; a number past the range
* of a double, or at or past the missing code, is refused and the line asked
* again.
input z, clear
1d3
1e309
9e307
-2.5
+7
1e-1
.
end
list
* New variables fill the existing observations and stop by themselves.
input w
10
end
input byte b str3 s
300 abcdef
1 "b c"
2 x
3 y
4 z
list
* Into no data, an end at once leaves no variable behind.
input q, clear
end
describe, short
label define yn 0 no 1 yes
input byte ans:yn, label
yes
no
maybe
1
end
list
list, nolabel
input byte pet:petlab, automatic
dog
cat
"guinea pig"
list
label list petlab
describe pet
* The do-file ends while input still waits for a line.
input last
