* est_table: the coefficient table of posted results
program define setres, eclass
    estimates local vcetype `1'
    estimates local offset `2'
end
matrix b = (1, 2)
matrix colnames b = x1 _cons
matrix V = (1, 0 \ 0, 4)
matrix rownames V = x1 _cons
matrix colnames V = x1 _cons
estimates post b V, depname(y)
estimates display
estimates display, level(90) eform(Odds Ratio)
matrix b = (0, 20000, 1.5)
matrix colnames b = d big _cons
matrix V = (0, 0, 0 \ 0, 1, 0 \ 0, 0, .25)
matrix rownames V = d big _cons
matrix colnames V = d big _cons
estimates post b V, dof(10)
setres Robust ln(e1)
estimates display
estimates display, eform(exp(b))
setres "" e1
matrix mlout, level(90)
matrix b = (1, 2, 3)
matrix colnames b = a:x b:x c:x
matrix V = I(3)
matrix rownames V = a:x b:x c:x
matrix colnames V = a:x b:x c:x
estimates post b V
matrix mlout, neq(1)
matrix mlout, first plus
