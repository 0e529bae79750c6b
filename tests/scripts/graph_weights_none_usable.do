* graphs whose weights leave no observation: every family says
* "no observations", ends with 0 and writes no file
set obs 20
gen x = _n
gen y = _n^2
gen w = 0
gen wm = .
gen g = 1 + (_n > 10)
graph y x [aw=w], saving(e01)
confirm new file e01.gph
graph y x [aw=wm], saving(e02)
confirm new file e02.gph
graph y x [aw=w], by(g) connect(l) saving(e03)
confirm new file e03.gph
graph y x [aw=wm], connect(l) saving(e04)
confirm new file e04.gph
graph y x [aw=w], matrix saving(e05)
confirm new file e05.gph
graph y x [aw=w], oneway saving(e06)
graph y x [aw=w], pie saving(e07)
graph y x [aw=w], box saving(e08)
graph y x [aw=w], bar saving(e09)
confirm new file e09.gph
* a group whose weights leave it empty keeps its cell: the graph is drawn
replace w = g == 2
graph y x [aw=w], by(g) connect(l) saving(e10)
confirm file e10.gph
