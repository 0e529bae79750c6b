* matrix: definitions, operators, element assignment, names, cat, input, rename, drop
* one observation, so that assert evaluates its expression
set obs 1
matrix A = (4, 2 \ 2, 3)
assert rowsof(A) == 2 & colsof(A) == 2
assert el(A, 2, 1) == 2 & A[2,2] == 3
matrix Ai = syminv(A)
assert reldif(Ai[1,1], 3/8) < 1e-15 & reldif(Ai[1,2], -2/8) < 1e-15
matrix S = syminv((1,1\1,1))
assert S[1,1] == 1 & S[1,2] == 0 & S[2,2] == 0
matrix I2 = A * Ai - I(2)
assert abs(I2[1,1]) + abs(I2[1,2]) + abs(I2[2,1]) + abs(I2[2,2]) < 1e-15
* a number is a 1 x 1 matrix; missing refused
matrix N = 2
assert N[1,1] == 2 & rownumb(N, "r1") == 1 & colnumb(N, "c1") == 1
capture matrix N = .
assert _rc == 504
* sizes, conformability, symmetry
matrix X = I(2.4)
assert rowsof(X) == 2
matrix X = I(2.6)
assert rowsof(X) == 3
capture matrix X = I(0)
assert _rc == 198
capture matrix X = J(2,3,.)
assert _rc == 503
capture matrix X = (1,2) + (3,4)'
assert _rc == 503
capture matrix X = syminv((1,2\3,4))
assert _rc == 505
capture matrix X = cholesky((1,2\2,1))
assert _rc == 506
capture matrix X = inv((1,2\2,4))
assert _rc == 504
capture matrix X = corr((1,0\0,0))
assert _rc == 504
capture matrix X = A / 0
assert _rc == 504
capture matrix X = sweep(A, 3)
assert _rc == 503
* products, scalars, Kronecker
matrix B = (1,2,3\4,5,6)
matrix C = B * B'
assert C[1,2] == 32 & C[2,2] == 77
matrix D = 2 * B
assert D[2,3] == 12
matrix E = (1,2,3) * (1\1\1)
assert E[1,1] == 6
matrix K = I(2) # (1\2)
assert rowsof(K) == 4 & colsof(K) == 2 & K[4,2] == 2 & K[3,1] == 0
* results beyond the double range are missing, and missing stays missing
capture matrix M = (1, .)
assert _rc == 504
matrix M = (1e300, 1) * 1e300
assert M[1,1] == . & M[1,2] == 1e300
matrix M2 = M - M
assert M2[1,1] == . & M2[1,2] == 0
matrix M2 = M * (2 \ 3)
assert M2[1,1] == .
* inverse with row exchange; sweep; decomposition results
matrix P = inv((0,1\1,0))
assert P[1,2] == 1 & P[1,1] == 0
matrix W = sweep(A, 1)
assert W[1,1] == 1/4 & W[1,2] == 2/4 & W[2,1] == -2/4 & W[2,2] == 2
matrix X = (0,1,0\1,0,0\0,0,1)
assert det(X) == -1 & diag0cnt(X) == 2 & trace(A) == 7
* element assignment
matrix A[2,2] = 5
assert A[2,2] == 5 & A[1,2] == 2
matrix A[1,2] = 9
assert A[1,2] == 9 & A[2,1] == 2
matrix A[1.4,1] = 1
assert A[1,1] == 1
capture matrix A[0,1] = 1
assert _rc == 503
matrix T = J(3,3,0)
matrix T[1,1] = (1,2\3,4)
assert T[2,2] == 4 & T[3,3] == 0
capture matrix T[3,3] = (1,2\3,4)
assert _rc == 503
* names and subscripts by name
matrix rownames A = eq1:x eq2:L.y
matrix colnames A = a b
assert rownumb(A, "eq2:L.y") == 2 & colnumb(A, "b") == 2
matrix Y = A["eq2:L.y", "a".."b"]
assert rowsof(Y) == 1 & Y[1,2] == 5
capture matrix colnames A = a b c
assert _rc == 503
matrix roweq B = q1
assert rownumb(B, "q1:r2") == 2
* cat and input
matrix input G = (1 -2 \ 3 4)
assert G[1,2] == -2 & G[2,1] == 3
capture matrix input G2 = (1 2 \ 3)
assert _rc == 504
matrix H = (9 \ 8)
matrix cat Z = G , H \ B
assert rowsof(Z) == 4 & colsof(Z) == 3 & Z[1,3] == 9 & Z[4,3] == 6
matrix V1 = (7, 7)
matrix F2 = (5)
matrix cat Z = B \ V1 , F2
assert rowsof(Z) == 3 & colsof(Z) == 3 & Z[3,2] == 7 & Z[3,3] == 5
matrix H2 = (9, 8)
matrix cat Z = G , H2'
assert rowsof(Z) == 2 & colsof(Z) == 3 & Z[2,3] == 8
* a last block row narrower than the others leaves cells without values
capture matrix cat Z = B \ V1
assert _rc == 503
assert colsof(Z) == 3
* svd and symeigen
matrix Bt = B'
matrix svd U w V = Bt
matrix R = U * diag(w) * V'
assert mreldif(R, Bt) < 1e-13
matrix R = U' * U
matrix I2 = I(2)
assert mreldif(R, I2) < 1e-13
matrix Q = (2,1\1,2)
matrix symeigen X v = Q
assert reldif(v[1,1], 3) < 1e-15 & reldif(v[1,2], 1) < 1e-15
assert X[1,1] > 0 & X[2,1] > 0
assert colnumb(X, "e2") == 2
capture matrix symeigen X v = B
assert _rc == 505
capture matrix svd U w V = B
assert _rc == 503
* rename and drop
matrix rename Q Q2
assert rowsof(Q2) == 2
capture matrix rename Q2 A
assert _rc == 110
capture matrix rename Q Q3
assert _rc == 111
matrix rename Q2 A, replace
assert A[1,2] == 1
matrix drop A B
capture matrix list A
assert _rc == 111
capture matrix drop A
assert _rc == 111
matrix drop _all
capture matrix list B
assert _rc == 111
capture matrix frobnicate
assert _rc == 501
capture matrix dro B
assert _rc == 501
* the version-5 submatrix line of matrix define
matrix A = (1,2,3\4,5,6\7,8,9)
matrix rownames A = a b c
version 5.0
matrix define S = A["b"..3, 2...]
assert rowsof(S) == 2 & colsof(S) == 2 & S[1,1] == 5 & S[2,2] == 9
matrix define S = A[., 1]
assert rowsof(S) == 3 & S[3,1] == 7
capture matrix define S = A[3..2, 1]
assert _rc == 198
* the old join of a missing matrix with another copies the other; blanks
* around the names change nothing, and a join of two matrices stays one
matrix K = (1,2\3,4)
matrix C = nosuch , K
assert mreldif(C, K) == 0
matrix C = nosuch \ K
assert mreldif(C, K) == 0
matrix H5 = (5\6)
matrix C = H5 ,K
assert colsof(C) == 3 & C[1,1] == 5 & C[2,3] == 4
version 6.0
* an omitted upper bound of a submatrix is the last row or column
matrix S = A[2...,1..2]
assert rowsof(S) == 2 & colsof(S) == 2 & S[1,1] == 4 & S[2,2] == 8
matrix S = A[2..3,1...]
assert rowsof(S) == 2 & colsof(S) == 3 & S[2,3] == 9
matrix S = A[2.. .,1..2]
assert rowsof(S) == 2 & colsof(S) == 2 & S[2,1] == 7
matrix S = A[1...,3]
assert rowsof(S) == 3 & S[3,1] == 9
matrix S = A[...., 1]
assert rowsof(S) == 3 & S[3,1] == 7
* a lone "." omits both bounds: every row or column
matrix S = A[.,2]
assert rowsof(S) == 3 & colsof(S) == 1 & S[1,1] == 2 & S[3,1] == 8
matrix S = A[1,.]
assert rowsof(S) == 1 & colsof(S) == 3 & S[1,1] == 1 & S[1,3] == 3
matrix S = A[.,.]
assert mreldif(S, A) == 0 & rowsof(S) == 3 & colsof(S) == 3
capture matrix S = A[..., 1]
assert _rc == 198
capture matrix S = A[.., 1]
assert _rc == 198
capture matrix S = A[2.., 1]
assert _rc == 198
* joins without parentheses, in definitions and element assignments
matrix A2 = (1,2\3,4)
matrix C = A2,A2
assert rowsof(C) == 2 & colsof(C) == 4 & C[2,3] == 3
matrix D = A2\A2
assert rowsof(D) == 4 & colsof(D) == 2 & D[4,2] == 4
matrix D[1,1] = 7,8
assert D[1,1] == 7 & D[1,2] == 8 & D[2,1] == 3
matrix C = 1,2\3,4
assert mreldif(C, A2) == 0
capture matrix C = A2,(1\2\3)
assert _rc == 503
capture matrix C = A2\(1,2,3)
assert _rc == 503
* a wrong subscript says what is wrong: one subscript where a matrix takes
* a row and a column, and a range end that names more than one row
matrix A = (1,2\3,4)
log using sub.log
capture noisily matrix S = A[2...]
assert _rc == 111
capture noisily matrix S = A[2..."",1]
assert _rc == 198
log close
infix str60 line 1-60 using sub.log, clear
count if line == "matrix A needs two subscripts, [row, column]"
assert r(N) == 1
* (infix reads the pair of quotes that begins this line as one)
count if index(line, " names more than one row of A") > 0
assert r(N) == 1
* an element assignment or a score that breaks off says "invalid syntax"
* once
matrix T = (1,2\3,4)
log using elem.log
capture noisily matrix T[1,1] 5
assert _rc == 198
capture noisily matrix T[1,1]
assert _rc == 198
capture noisily matrix T[1 1] = 5
assert _rc == 198
capture noisily matrix score newx T
assert _rc == 198
log close
assert T[1,1] == 1
infix str60 line 1-60 using elem.log, clear
count if line == "invalid syntax"
assert r(N) == 4
