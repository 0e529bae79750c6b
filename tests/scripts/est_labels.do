* est_labels: grouped row labels of names with time-series operators
matrix b = (1, 2, 3, 4, 5)
matrix colnames b = L.x L2.x x z L10D2S12.w
matrix V = I(5)
matrix rownames V = L.x L2.x x z L10D2S12.w
matrix colnames V = L.x L2.x x z L10D2S12.w
estimates post b V, depname(D.y)
estimates display
matrix b = (1, 2)
matrix colnames b = x _cons
matrix V = I(2)
matrix rownames V = x _cons
matrix colnames V = x _cons
estimates post b V, depname(LD2S12.longy)
estimates display
