* A sweep of every estimator over the units of its data: each row fits a
* model on unit-scale data and again with a regressor shifted by 1e6, 1e8
* and 1e10, scaled by 1e-6 and 1e8, or the dependent variable shifted or
* scaled, undoes the change and compares coefficients, standard errors, log
* likelihood, model test, `test` of a term and each _predict statistic the
* fit offers. A failed comparison prints a line starting "BAD" and the sweep
* goes on; tools/units/run.sh runs it and lists them. The data are formulas
* on a grid of 1/64, so that every shifted value is exact in doubles.
set memory 64m
set obs 400
gen int n = _n
gen double x1 = round((40 + 10*sin(1.7*n))*64, 1)/64
gen double x2 = round(cos(0.9*n)*64, 1)/64
gen byte g4 = 1 + mod(7*n, 4)
gen double y = round((3 + 0.5*x1 + 2*x2 + g4 + 4*sin(0.37*n*n))*64, 1)/64
gen int id = 1 + int((n - 1)/5)
gen byte one = 1
gen byte yb = y > 27
gen byte ym = 1 + (y > 25) + (y > 29)
gen double yc = max(0, y - 26)
gen double cv = -(yc == 0)
gen double yl = y
gen double T = exp(-(y - 27)/4)
gen byte d = mod(n, 5) != 0
gen double z = round((x1 + 3*sin(2.3*n))*64, 1)/64

gen double S6 = x1 + 1e6
gen double Z6 = z + 1e6
gen double Y6 = y + 1e6
gen double S8 = x1 + 1e8
gen double Z8 = z + 1e8
gen double Y8 = y + 1e8
gen double S10 = x1 + 1e10
gen double Z10 = z + 1e10
gen double Y10 = y + 1e10
gen double Xm = x1 * 1e-6
gen double Xb = x1 * 1e8
gen double Ym = y * 1e-6
gen double Yb = y * 1e8
gen double ycm = yc * 1e-6
gen double ycb = yc * 1e8

program define row
    args base changed A llshift skip
    capture drop U_*
    capture noisily srow "`base'" "`changed'" `A' "`llshift'" "`skip'"
    if _rc {
        display "BAD unitrow: `changed'"
    }
end
program define prow
    args base changed stats tol opts
    local i 1
    local s : word 1 of `stats'
    while "`s'" != "" {
        capture noisily spred "`base'" "`changed'" "`s'" "`tol'" "`opts'"
        if _rc {
            display "BAD predrow `s' `opts': `changed'"
        }
        local i = `i' + 1
        local s : word `i' of `stats'
    }
end
* testrow base changed "test args base" "test args changed"
program define trow
    args base changed t0 t1
    quietly `base'
    quietly test `t0'
    local F0 = r(F)
    local c0 = r(chi2)
    local d0 = r(df)
    quietly `changed'
    capture quietly test `t1'
    if _rc {
        display "BAD test rc " _rc ": `changed'"
        exit
    }
    if r(df) != `d0' {
        display "BAD test df " r(df) " for `d0': `changed'"
    }
    if "`F0'" != "." & "`F0'" != "" {
        capture noisily near r(F) `F0' max(1,abs(`F0')) "test F"
        if _rc {
            display "BAD test F: `changed'"
        }
    }
    if "`c0'" != "." & "`c0'" != "" {
        capture noisily near r(chi2) `c0' max(1,abs(`c0')) "test chi2"
        if _rc {
            display "BAD test chi2: `changed'"
        }
    }
end
* ---- regress
matrix A = I(3)
matrix A[3,1] = 1e6
row "regress y x1 x2" "regress y S6 x2" A "" "3"
prow "regress y x1 x2" "regress y S6 x2" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2" "regress y S6 x2" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "regress y x1 x2" "regress y S8 x2" A "" "3"
prow "regress y x1 x2" "regress y S8 x2" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2" "regress y S8 x2" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "regress y x1 x2" "regress y S10 x2" A "" "3"
prow "regress y x1 x2" "regress y S10 x2" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2" "regress y S10 x2" "x1" "S10"
matrix A = I(3)
matrix A[1,1] = 1e-6
row "regress y x1 x2" "regress y Xm x2" A "" ""
prow "regress y x1 x2" "regress y Xm x2" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2" "regress y Xm x2" "x1" "Xm"
matrix A = I(3)
matrix A[1,1] = 1e8
row "regress y x1 x2" "regress y Xb x2" A "" ""
prow "regress y x1 x2" "regress y Xb x2" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2" "regress y Xb x2" "x1" "Xb"
matrix A = I(3)*1e6
row "regress y x1 x2" "regress Ym x1 x2" A e(N)*ln(1e-6) ""
matrix A = I(3)*1e-8
row "regress y x1 x2" "regress Yb x1 x2" A e(N)*ln(1e8) ""
prow "regress y x1 x2" "regress Y6 x1 x2" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2" "regress Y6 x1 x2" "x1" "x1"
prow "regress y x1 x2" "regress Y8 x1 x2" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2" "regress Y8 x1 x2" "x1" "x1"
prow "regress y x1 x2" "regress Y10 x1 x2" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2" "regress Y10 x1 x2" "x1" "x1"
* ---- regress, robust
matrix A = I(3)
matrix A[3,1] = 1e6
row "regress y x1 x2, robust" "regress y S6 x2, robust" A "" "3"
prow "regress y x1 x2, robust" "regress y S6 x2, robust" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, robust" "regress y S6 x2, robust" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "regress y x1 x2, robust" "regress y S8 x2, robust" A "" "3"
prow "regress y x1 x2, robust" "regress y S8 x2, robust" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, robust" "regress y S8 x2, robust" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "regress y x1 x2, robust" "regress y S10 x2, robust" A "" "3"
prow "regress y x1 x2, robust" "regress y S10 x2, robust" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, robust" "regress y S10 x2, robust" "x1" "S10"
matrix A = I(3)
matrix A[1,1] = 1e-6
row "regress y x1 x2, robust" "regress y Xm x2, robust" A "" ""
prow "regress y x1 x2, robust" "regress y Xm x2, robust" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, robust" "regress y Xm x2, robust" "x1" "Xm"
matrix A = I(3)
matrix A[1,1] = 1e8
row "regress y x1 x2, robust" "regress y Xb x2, robust" A "" ""
prow "regress y x1 x2, robust" "regress y Xb x2, robust" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, robust" "regress y Xb x2, robust" "x1" "Xb"
matrix A = I(3)*1e6
row "regress y x1 x2, robust" "regress Ym x1 x2, robust" A e(N)*ln(1e-6) ""
matrix A = I(3)*1e-8
row "regress y x1 x2, robust" "regress Yb x1 x2, robust" A e(N)*ln(1e8) ""
prow "regress y x1 x2, robust" "regress Y6 x1 x2, robust" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2, robust" "regress Y6 x1 x2, robust" "x1" "x1"
prow "regress y x1 x2, robust" "regress Y8 x1 x2, robust" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2, robust" "regress Y8 x1 x2, robust" "x1" "x1"
prow "regress y x1 x2, robust" "regress Y10 x1 x2, robust" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2, robust" "regress Y10 x1 x2, robust" "x1" "x1"
* ---- regress, cluster(id)
matrix A = I(3)
matrix A[3,1] = 1e6
row "regress y x1 x2, cluster(id)" "regress y S6 x2, cluster(id)" A "" "3"
prow "regress y x1 x2, cluster(id)" "regress y S6 x2, cluster(id)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, cluster(id)" "regress y S6 x2, cluster(id)" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "regress y x1 x2, cluster(id)" "regress y S8 x2, cluster(id)" A "" "3"
prow "regress y x1 x2, cluster(id)" "regress y S8 x2, cluster(id)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, cluster(id)" "regress y S8 x2, cluster(id)" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "regress y x1 x2, cluster(id)" "regress y S10 x2, cluster(id)" A "" "3"
prow "regress y x1 x2, cluster(id)" "regress y S10 x2, cluster(id)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, cluster(id)" "regress y S10 x2, cluster(id)" "x1" "S10"
matrix A = I(3)
matrix A[1,1] = 1e-6
row "regress y x1 x2, cluster(id)" "regress y Xm x2, cluster(id)" A "" ""
prow "regress y x1 x2, cluster(id)" "regress y Xm x2, cluster(id)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, cluster(id)" "regress y Xm x2, cluster(id)" "x1" "Xm"
matrix A = I(3)
matrix A[1,1] = 1e8
row "regress y x1 x2, cluster(id)" "regress y Xb x2, cluster(id)" A "" ""
prow "regress y x1 x2, cluster(id)" "regress y Xb x2, cluster(id)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, cluster(id)" "regress y Xb x2, cluster(id)" "x1" "Xb"
matrix A = I(3)*1e6
row "regress y x1 x2, cluster(id)" "regress Ym x1 x2, cluster(id)" A e(N)*ln(1e-6) ""
matrix A = I(3)*1e-8
row "regress y x1 x2, cluster(id)" "regress Yb x1 x2, cluster(id)" A e(N)*ln(1e8) ""
prow "regress y x1 x2, cluster(id)" "regress Y6 x1 x2, cluster(id)" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2, cluster(id)" "regress Y6 x1 x2, cluster(id)" "x1" "x1"
prow "regress y x1 x2, cluster(id)" "regress Y8 x1 x2, cluster(id)" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2, cluster(id)" "regress Y8 x1 x2, cluster(id)" "x1" "x1"
prow "regress y x1 x2, cluster(id)" "regress Y10 x1 x2, cluster(id)" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2, cluster(id)" "regress Y10 x1 x2, cluster(id)" "x1" "x1"
* ---- regress, hc2
matrix A = I(3)
matrix A[3,1] = 1e6
row "regress y x1 x2, hc2" "regress y S6 x2, hc2" A "" "3"
prow "regress y x1 x2, hc2" "regress y S6 x2, hc2" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, hc2" "regress y S6 x2, hc2" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "regress y x1 x2, hc2" "regress y S8 x2, hc2" A "" "3"
prow "regress y x1 x2, hc2" "regress y S8 x2, hc2" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, hc2" "regress y S8 x2, hc2" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "regress y x1 x2, hc2" "regress y S10 x2, hc2" A "" "3"
prow "regress y x1 x2, hc2" "regress y S10 x2, hc2" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, hc2" "regress y S10 x2, hc2" "x1" "S10"
matrix A = I(3)
matrix A[1,1] = 1e-6
row "regress y x1 x2, hc2" "regress y Xm x2, hc2" A "" ""
prow "regress y x1 x2, hc2" "regress y Xm x2, hc2" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, hc2" "regress y Xm x2, hc2" "x1" "Xm"
matrix A = I(3)
matrix A[1,1] = 1e8
row "regress y x1 x2, hc2" "regress y Xb x2, hc2" A "" ""
prow "regress y x1 x2, hc2" "regress y Xb x2, hc2" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, hc2" "regress y Xb x2, hc2" "x1" "Xb"
matrix A = I(3)*1e6
row "regress y x1 x2, hc2" "regress Ym x1 x2, hc2" A e(N)*ln(1e-6) ""
matrix A = I(3)*1e-8
row "regress y x1 x2, hc2" "regress Yb x1 x2, hc2" A e(N)*ln(1e8) ""
prow "regress y x1 x2, hc2" "regress Y6 x1 x2, hc2" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2, hc2" "regress Y6 x1 x2, hc2" "x1" "x1"
prow "regress y x1 x2, hc2" "regress Y8 x1 x2, hc2" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2, hc2" "regress Y8 x1 x2, hc2" "x1" "x1"
prow "regress y x1 x2, hc2" "regress Y10 x1 x2, hc2" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2, hc2" "regress Y10 x1 x2, hc2" "x1" "x1"
* ---- regress, hc3
matrix A = I(3)
matrix A[3,1] = 1e6
row "regress y x1 x2, hc3" "regress y S6 x2, hc3" A "" "3"
prow "regress y x1 x2, hc3" "regress y S6 x2, hc3" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, hc3" "regress y S6 x2, hc3" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "regress y x1 x2, hc3" "regress y S8 x2, hc3" A "" "3"
prow "regress y x1 x2, hc3" "regress y S8 x2, hc3" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, hc3" "regress y S8 x2, hc3" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "regress y x1 x2, hc3" "regress y S10 x2, hc3" A "" "3"
prow "regress y x1 x2, hc3" "regress y S10 x2, hc3" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, hc3" "regress y S10 x2, hc3" "x1" "S10"
matrix A = I(3)
matrix A[1,1] = 1e-6
row "regress y x1 x2, hc3" "regress y Xm x2, hc3" A "" ""
prow "regress y x1 x2, hc3" "regress y Xm x2, hc3" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, hc3" "regress y Xm x2, hc3" "x1" "Xm"
matrix A = I(3)
matrix A[1,1] = 1e8
row "regress y x1 x2, hc3" "regress y Xb x2, hc3" A "" ""
prow "regress y x1 x2, hc3" "regress y Xb x2, hc3" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2, hc3" "regress y Xb x2, hc3" "x1" "Xb"
matrix A = I(3)*1e6
row "regress y x1 x2, hc3" "regress Ym x1 x2, hc3" A e(N)*ln(1e-6) ""
matrix A = I(3)*1e-8
row "regress y x1 x2, hc3" "regress Yb x1 x2, hc3" A e(N)*ln(1e8) ""
prow "regress y x1 x2, hc3" "regress Y6 x1 x2, hc3" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2, hc3" "regress Y6 x1 x2, hc3" "x1" "x1"
prow "regress y x1 x2, hc3" "regress Y8 x1 x2, hc3" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2, hc3" "regress Y8 x1 x2, hc3" "x1" "x1"
prow "regress y x1 x2, hc3" "regress Y10 x1 x2, hc3" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "regress y x1 x2, hc3" "regress Y10 x1 x2, hc3" "x1" "x1"
* ---- regress IV
matrix A = I(3)
matrix A[3,1] = 1e6
row "regress y x1 x2 (z x2)" "regress y S6 x2 (Z6 x2)" A "" "3"
prow "regress y x1 x2 (z x2)" "regress y S6 x2 (Z6 x2)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2 (z x2)" "regress y S6 x2 (Z6 x2)" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "regress y x1 x2 (z x2)" "regress y S8 x2 (Z8 x2)" A "" "3"
prow "regress y x1 x2 (z x2)" "regress y S8 x2 (Z8 x2)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2 (z x2)" "regress y S8 x2 (Z8 x2)" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "regress y x1 x2 (z x2)" "regress y S10 x2 (Z10 x2)" A "" "3"
prow "regress y x1 x2 (z x2)" "regress y S10 x2 (Z10 x2)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2 (z x2)" "regress y S10 x2 (Z10 x2)" "x1" "S10"
matrix A = I(3)
matrix A[1,1] = 1e-6
row "regress y x1 x2 (z x2)" "regress y Xm x2 (z x2)" A "" ""
prow "regress y x1 x2 (z x2)" "regress y Xm x2 (z x2)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2 (z x2)" "regress y Xm x2 (z x2)" "x1" "Xm"
matrix A = I(3)
matrix A[1,1] = 1e8
row "regress y x1 x2 (z x2)" "regress y Xb x2 (z x2)" A "" ""
prow "regress y x1 x2 (z x2)" "regress y Xb x2 (z x2)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2 (z x2)" "regress y Xb x2 (z x2)" "x1" "Xb"
* ---- regress IV robust
matrix A = I(3)
matrix A[3,1] = 1e6
row "regress y x1 x2 (z x2), robust" "regress y S6 x2 (Z6 x2), robust" A "" "3"
prow "regress y x1 x2 (z x2), robust" "regress y S6 x2 (Z6 x2), robust" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2 (z x2), robust" "regress y S6 x2 (Z6 x2), robust" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "regress y x1 x2 (z x2), robust" "regress y S8 x2 (Z8 x2), robust" A "" "3"
prow "regress y x1 x2 (z x2), robust" "regress y S8 x2 (Z8 x2), robust" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2 (z x2), robust" "regress y S8 x2 (Z8 x2), robust" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "regress y x1 x2 (z x2), robust" "regress y S10 x2 (Z10 x2), robust" A "" "3"
prow "regress y x1 x2 (z x2), robust" "regress y S10 x2 (Z10 x2), robust" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2 (z x2), robust" "regress y S10 x2 (Z10 x2), robust" "x1" "S10"
matrix A = I(3)
matrix A[1,1] = 1e-6
row "regress y x1 x2 (z x2), robust" "regress y Xm x2 (z x2), robust" A "" ""
prow "regress y x1 x2 (z x2), robust" "regress y Xm x2 (z x2), robust" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2 (z x2), robust" "regress y Xm x2 (z x2), robust" "x1" "Xm"
matrix A = I(3)
matrix A[1,1] = 1e8
row "regress y x1 x2 (z x2), robust" "regress y Xb x2 (z x2), robust" A "" ""
prow "regress y x1 x2 (z x2), robust" "regress y Xb x2 (z x2), robust" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "regress y x1 x2 (z x2), robust" "regress y Xb x2 (z x2), robust" "x1" "Xb"
prow "regress y x1 x2 (z x2)" "regress Y6 x1 x2 (z x2)" "stdp hat residuals rstandard cooksd"
prow "regress y x1 x2 (z x2)" "regress Y8 x1 x2 (z x2)" "stdp hat residuals rstandard cooksd"
prow "regress y x1 x2 (z x2)" "regress Y10 x1 x2 (z x2)" "stdp hat residuals rstandard cooksd"
* ---- anova
matrix A = I(6)
matrix A[1,6] = 1e6
row "anova y g4 x1, continuous(x1)" "anova y g4 S6, continuous(S6)" A "" "1"
prow "anova y g4 x1, continuous(x1)" "anova y g4 S6, continuous(S6)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "anova y g4 x1, continuous(x1)" "anova y g4 S6, continuous(S6)" "x1" "S6"
matrix A = I(6)
matrix A[1,6] = 1e8
row "anova y g4 x1, continuous(x1)" "anova y g4 S8, continuous(S8)" A "" "1"
prow "anova y g4 x1, continuous(x1)" "anova y g4 S8, continuous(S8)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "anova y g4 x1, continuous(x1)" "anova y g4 S8, continuous(S8)" "x1" "S8"
matrix A = I(6)
matrix A[1,6] = 1e10
row "anova y g4 x1, continuous(x1)" "anova y g4 S10, continuous(S10)" A "" "1"
prow "anova y g4 x1, continuous(x1)" "anova y g4 S10, continuous(S10)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "anova y g4 x1, continuous(x1)" "anova y g4 S10, continuous(S10)" "x1" "S10"
matrix A = I(6)
matrix A[6,6] = 1e-6
row "anova y g4 x1, continuous(x1)" "anova y g4 Xm, continuous(Xm)" A "" ""
prow "anova y g4 x1, continuous(x1)" "anova y g4 Xm, continuous(Xm)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "anova y g4 x1, continuous(x1)" "anova y g4 Xm, continuous(Xm)" "x1" "Xm"
matrix A = I(6)
matrix A[6,6] = 1e8
row "anova y g4 x1, continuous(x1)" "anova y g4 Xb, continuous(Xb)" A "" ""
prow "anova y g4 x1, continuous(x1)" "anova y g4 Xb, continuous(Xb)" "xb stdp stdf stdr hat residuals rstandard rstudent cooksd" "" ""
trow "anova y g4 x1, continuous(x1)" "anova y g4 Xb, continuous(Xb)" "x1" "Xb"
prow "anova y g4 x1, continuous(x1)" "anova Y6 g4 x1, continuous(x1)" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "anova y g4 x1, continuous(x1)" "anova Y6 g4 x1, continuous(x1)" "g4" "g4"
trow "anova y g4 x1, continuous(x1)" "anova y g4 S6, continuous(S6)" "g4" "g4"
prow "anova y g4 x1, continuous(x1)" "anova Y8 g4 x1, continuous(x1)" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "anova y g4 x1, continuous(x1)" "anova Y8 g4 x1, continuous(x1)" "g4" "g4"
trow "anova y g4 x1, continuous(x1)" "anova y g4 S8, continuous(S8)" "g4" "g4"
prow "anova y g4 x1, continuous(x1)" "anova Y10 g4 x1, continuous(x1)" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "anova y g4 x1, continuous(x1)" "anova Y10 g4 x1, continuous(x1)" "g4" "g4"
trow "anova y g4 x1, continuous(x1)" "anova y g4 S10, continuous(S10)" "g4" "g4"
* ---- logit
matrix A = I(3)
matrix A[3,1] = 1e6
row "logit yb x1 x2" "logit yb S6 x2" A "" "3"
prow "logit yb x1 x2" "logit yb S6 x2" "xb stdp pr" "" ""
trow "logit yb x1 x2" "logit yb S6 x2" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "logit yb x1 x2" "logit yb S8 x2" A "" "3"
prow "logit yb x1 x2" "logit yb S8 x2" "xb stdp pr" "" ""
trow "logit yb x1 x2" "logit yb S8 x2" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "logit yb x1 x2" "logit yb S10 x2" A "" "3"
prow "logit yb x1 x2" "logit yb S10 x2" "xb stdp pr" "" ""
trow "logit yb x1 x2" "logit yb S10 x2" "x1" "S10"
matrix A = I(3)
matrix A[1,1] = 1e-6
row "logit yb x1 x2" "logit yb Xm x2" A "" ""
prow "logit yb x1 x2" "logit yb Xm x2" "xb stdp pr" "" ""
trow "logit yb x1 x2" "logit yb Xm x2" "x1" "Xm"
matrix A = I(3)
matrix A[1,1] = 1e8
row "logit yb x1 x2" "logit yb Xb x2" A "" ""
prow "logit yb x1 x2" "logit yb Xb x2" "xb stdp pr" "" ""
trow "logit yb x1 x2" "logit yb Xb x2" "x1" "Xb"
* ---- logit, robust
matrix A = I(3)
matrix A[3,1] = 1e6
row "logit yb x1 x2, robust" "logit yb S6 x2, robust" A "" "3"
prow "logit yb x1 x2, robust" "logit yb S6 x2, robust" "xb stdp pr" "" ""
trow "logit yb x1 x2, robust" "logit yb S6 x2, robust" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "logit yb x1 x2, robust" "logit yb S8 x2, robust" A "" "3"
prow "logit yb x1 x2, robust" "logit yb S8 x2, robust" "xb stdp pr" "" ""
trow "logit yb x1 x2, robust" "logit yb S8 x2, robust" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "logit yb x1 x2, robust" "logit yb S10 x2, robust" A "" "3"
prow "logit yb x1 x2, robust" "logit yb S10 x2, robust" "xb stdp pr" "" ""
trow "logit yb x1 x2, robust" "logit yb S10 x2, robust" "x1" "S10"
matrix A = I(3)
matrix A[1,1] = 1e-6
row "logit yb x1 x2, robust" "logit yb Xm x2, robust" A "" ""
prow "logit yb x1 x2, robust" "logit yb Xm x2, robust" "xb stdp pr" "" ""
trow "logit yb x1 x2, robust" "logit yb Xm x2, robust" "x1" "Xm"
matrix A = I(3)
matrix A[1,1] = 1e8
row "logit yb x1 x2, robust" "logit yb Xb x2, robust" A "" ""
prow "logit yb x1 x2, robust" "logit yb Xb x2, robust" "xb stdp pr" "" ""
trow "logit yb x1 x2, robust" "logit yb Xb x2, robust" "x1" "Xb"
* ---- logit, cluster(id)
matrix A = I(3)
matrix A[3,1] = 1e6
row "logit yb x1 x2, cluster(id)" "logit yb S6 x2, cluster(id)" A "" "3"
prow "logit yb x1 x2, cluster(id)" "logit yb S6 x2, cluster(id)" "xb stdp pr" "" ""
trow "logit yb x1 x2, cluster(id)" "logit yb S6 x2, cluster(id)" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "logit yb x1 x2, cluster(id)" "logit yb S8 x2, cluster(id)" A "" "3"
prow "logit yb x1 x2, cluster(id)" "logit yb S8 x2, cluster(id)" "xb stdp pr" "" ""
trow "logit yb x1 x2, cluster(id)" "logit yb S8 x2, cluster(id)" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "logit yb x1 x2, cluster(id)" "logit yb S10 x2, cluster(id)" A "" "3"
prow "logit yb x1 x2, cluster(id)" "logit yb S10 x2, cluster(id)" "xb stdp pr" "" ""
trow "logit yb x1 x2, cluster(id)" "logit yb S10 x2, cluster(id)" "x1" "S10"
matrix A = I(3)
matrix A[1,1] = 1e-6
row "logit yb x1 x2, cluster(id)" "logit yb Xm x2, cluster(id)" A "" ""
prow "logit yb x1 x2, cluster(id)" "logit yb Xm x2, cluster(id)" "xb stdp pr" "" ""
trow "logit yb x1 x2, cluster(id)" "logit yb Xm x2, cluster(id)" "x1" "Xm"
matrix A = I(3)
matrix A[1,1] = 1e8
row "logit yb x1 x2, cluster(id)" "logit yb Xb x2, cluster(id)" A "" ""
prow "logit yb x1 x2, cluster(id)" "logit yb Xb x2, cluster(id)" "xb stdp pr" "" ""
trow "logit yb x1 x2, cluster(id)" "logit yb Xb x2, cluster(id)" "x1" "Xb"
* ---- probit
matrix A = I(3)
matrix A[3,1] = 1e6
row "probit yb x1 x2" "probit yb S6 x2" A "" "3"
prow "probit yb x1 x2" "probit yb S6 x2" "xb stdp pr" "" ""
trow "probit yb x1 x2" "probit yb S6 x2" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "probit yb x1 x2" "probit yb S8 x2" A "" "3"
prow "probit yb x1 x2" "probit yb S8 x2" "xb stdp pr" "" ""
trow "probit yb x1 x2" "probit yb S8 x2" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "probit yb x1 x2" "probit yb S10 x2" A "" "3"
prow "probit yb x1 x2" "probit yb S10 x2" "xb stdp pr" "" ""
trow "probit yb x1 x2" "probit yb S10 x2" "x1" "S10"
matrix A = I(3)
matrix A[1,1] = 1e-6
row "probit yb x1 x2" "probit yb Xm x2" A "" ""
prow "probit yb x1 x2" "probit yb Xm x2" "xb stdp pr" "" ""
trow "probit yb x1 x2" "probit yb Xm x2" "x1" "Xm"
matrix A = I(3)
matrix A[1,1] = 1e8
row "probit yb x1 x2" "probit yb Xb x2" A "" ""
prow "probit yb x1 x2" "probit yb Xb x2" "xb stdp pr" "" ""
trow "probit yb x1 x2" "probit yb Xb x2" "x1" "Xb"
* ---- probit, robust
matrix A = I(3)
matrix A[3,1] = 1e6
row "probit yb x1 x2, robust" "probit yb S6 x2, robust" A "" "3"
prow "probit yb x1 x2, robust" "probit yb S6 x2, robust" "xb stdp pr" "" ""
trow "probit yb x1 x2, robust" "probit yb S6 x2, robust" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "probit yb x1 x2, robust" "probit yb S8 x2, robust" A "" "3"
prow "probit yb x1 x2, robust" "probit yb S8 x2, robust" "xb stdp pr" "" ""
trow "probit yb x1 x2, robust" "probit yb S8 x2, robust" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "probit yb x1 x2, robust" "probit yb S10 x2, robust" A "" "3"
prow "probit yb x1 x2, robust" "probit yb S10 x2, robust" "xb stdp pr" "" ""
trow "probit yb x1 x2, robust" "probit yb S10 x2, robust" "x1" "S10"
matrix A = I(3)
matrix A[1,1] = 1e-6
row "probit yb x1 x2, robust" "probit yb Xm x2, robust" A "" ""
prow "probit yb x1 x2, robust" "probit yb Xm x2, robust" "xb stdp pr" "" ""
trow "probit yb x1 x2, robust" "probit yb Xm x2, robust" "x1" "Xm"
matrix A = I(3)
matrix A[1,1] = 1e8
row "probit yb x1 x2, robust" "probit yb Xb x2, robust" A "" ""
prow "probit yb x1 x2, robust" "probit yb Xb x2, robust" "xb stdp pr" "" ""
trow "probit yb x1 x2, robust" "probit yb Xb x2, robust" "x1" "Xb"
* ---- probit, cluster(id)
matrix A = I(3)
matrix A[3,1] = 1e6
row "probit yb x1 x2, cluster(id)" "probit yb S6 x2, cluster(id)" A "" "3"
prow "probit yb x1 x2, cluster(id)" "probit yb S6 x2, cluster(id)" "xb stdp pr" "" ""
trow "probit yb x1 x2, cluster(id)" "probit yb S6 x2, cluster(id)" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "probit yb x1 x2, cluster(id)" "probit yb S8 x2, cluster(id)" A "" "3"
prow "probit yb x1 x2, cluster(id)" "probit yb S8 x2, cluster(id)" "xb stdp pr" "" ""
trow "probit yb x1 x2, cluster(id)" "probit yb S8 x2, cluster(id)" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "probit yb x1 x2, cluster(id)" "probit yb S10 x2, cluster(id)" A "" "3"
prow "probit yb x1 x2, cluster(id)" "probit yb S10 x2, cluster(id)" "xb stdp pr" "" ""
trow "probit yb x1 x2, cluster(id)" "probit yb S10 x2, cluster(id)" "x1" "S10"
matrix A = I(3)
matrix A[1,1] = 1e-6
row "probit yb x1 x2, cluster(id)" "probit yb Xm x2, cluster(id)" A "" ""
prow "probit yb x1 x2, cluster(id)" "probit yb Xm x2, cluster(id)" "xb stdp pr" "" ""
trow "probit yb x1 x2, cluster(id)" "probit yb Xm x2, cluster(id)" "x1" "Xm"
matrix A = I(3)
matrix A[1,1] = 1e8
row "probit yb x1 x2, cluster(id)" "probit yb Xb x2, cluster(id)" A "" ""
prow "probit yb x1 x2, cluster(id)" "probit yb Xb x2, cluster(id)" "xb stdp pr" "" ""
trow "probit yb x1 x2, cluster(id)" "probit yb Xb x2, cluster(id)" "x1" "Xb"
* ---- ologit
matrix A = I(4)
matrix A[3,1] = -1e6
matrix A[4,1] = -1e6
row "ologit ym x1 x2" "ologit ym S6 x2" A "" "3 4"
trow "ologit ym x1 x2" "ologit ym S6 x2" "x1" "S6"
matrix A = I(4)
matrix A[3,1] = -1e8
matrix A[4,1] = -1e8
row "ologit ym x1 x2" "ologit ym S8 x2" A "" "3 4"
trow "ologit ym x1 x2" "ologit ym S8 x2" "x1" "S8"
matrix A = I(4)
matrix A[3,1] = -1e10
matrix A[4,1] = -1e10
row "ologit ym x1 x2" "ologit ym S10 x2" A "" "3 4"
trow "ologit ym x1 x2" "ologit ym S10 x2" "x1" "S10"
matrix A = I(4)
matrix A[1,1] = 1e-6
row "ologit ym x1 x2" "ologit ym Xm x2" A "" ""
trow "ologit ym x1 x2" "ologit ym Xm x2" "x1" "Xm"
matrix A = I(4)
matrix A[1,1] = 1e8
row "ologit ym x1 x2" "ologit ym Xb x2" A "" ""
trow "ologit ym x1 x2" "ologit ym Xb x2" "x1" "Xb"
* ---- ologit, robust
matrix A = I(4)
matrix A[3,1] = -1e6
matrix A[4,1] = -1e6
row "ologit ym x1 x2, robust" "ologit ym S6 x2, robust" A "" "3 4"
trow "ologit ym x1 x2, robust" "ologit ym S6 x2, robust" "x1" "S6"
matrix A = I(4)
matrix A[3,1] = -1e8
matrix A[4,1] = -1e8
row "ologit ym x1 x2, robust" "ologit ym S8 x2, robust" A "" "3 4"
trow "ologit ym x1 x2, robust" "ologit ym S8 x2, robust" "x1" "S8"
matrix A = I(4)
matrix A[3,1] = -1e10
matrix A[4,1] = -1e10
row "ologit ym x1 x2, robust" "ologit ym S10 x2, robust" A "" "3 4"
trow "ologit ym x1 x2, robust" "ologit ym S10 x2, robust" "x1" "S10"
matrix A = I(4)
matrix A[1,1] = 1e-6
row "ologit ym x1 x2, robust" "ologit ym Xm x2, robust" A "" ""
trow "ologit ym x1 x2, robust" "ologit ym Xm x2, robust" "x1" "Xm"
matrix A = I(4)
matrix A[1,1] = 1e8
row "ologit ym x1 x2, robust" "ologit ym Xb x2, robust" A "" ""
trow "ologit ym x1 x2, robust" "ologit ym Xb x2, robust" "x1" "Xb"
* ---- oprobit
matrix A = I(4)
matrix A[3,1] = -1e6
matrix A[4,1] = -1e6
row "oprobit ym x1 x2" "oprobit ym S6 x2" A "" "3 4"
trow "oprobit ym x1 x2" "oprobit ym S6 x2" "x1" "S6"
matrix A = I(4)
matrix A[3,1] = -1e8
matrix A[4,1] = -1e8
row "oprobit ym x1 x2" "oprobit ym S8 x2" A "" "3 4"
trow "oprobit ym x1 x2" "oprobit ym S8 x2" "x1" "S8"
matrix A = I(4)
matrix A[3,1] = -1e10
matrix A[4,1] = -1e10
row "oprobit ym x1 x2" "oprobit ym S10 x2" A "" "3 4"
trow "oprobit ym x1 x2" "oprobit ym S10 x2" "x1" "S10"
matrix A = I(4)
matrix A[1,1] = 1e-6
row "oprobit ym x1 x2" "oprobit ym Xm x2" A "" ""
trow "oprobit ym x1 x2" "oprobit ym Xm x2" "x1" "Xm"
matrix A = I(4)
matrix A[1,1] = 1e8
row "oprobit ym x1 x2" "oprobit ym Xb x2" A "" ""
trow "oprobit ym x1 x2" "oprobit ym Xb x2" "x1" "Xb"
* ---- oprobit, robust
matrix A = I(4)
matrix A[3,1] = -1e6
matrix A[4,1] = -1e6
row "oprobit ym x1 x2, robust" "oprobit ym S6 x2, robust" A "" "3 4"
trow "oprobit ym x1 x2, robust" "oprobit ym S6 x2, robust" "x1" "S6"
matrix A = I(4)
matrix A[3,1] = -1e8
matrix A[4,1] = -1e8
row "oprobit ym x1 x2, robust" "oprobit ym S8 x2, robust" A "" "3 4"
trow "oprobit ym x1 x2, robust" "oprobit ym S8 x2, robust" "x1" "S8"
matrix A = I(4)
matrix A[3,1] = -1e10
matrix A[4,1] = -1e10
row "oprobit ym x1 x2, robust" "oprobit ym S10 x2, robust" A "" "3 4"
trow "oprobit ym x1 x2, robust" "oprobit ym S10 x2, robust" "x1" "S10"
matrix A = I(4)
matrix A[1,1] = 1e-6
row "oprobit ym x1 x2, robust" "oprobit ym Xm x2, robust" A "" ""
trow "oprobit ym x1 x2, robust" "oprobit ym Xm x2, robust" "x1" "Xm"
matrix A = I(4)
matrix A[1,1] = 1e8
row "oprobit ym x1 x2, robust" "oprobit ym Xb x2, robust" A "" ""
trow "oprobit ym x1 x2, robust" "oprobit ym Xb x2, robust" "x1" "Xb"
* mlogit both equations
matrix A = I(6)
matrix A[3,1] = 1e6
matrix A[6,4] = 1e6
row "mlogit ym x1 x2" "mlogit ym S6 x2" A "" "3 6"
prow "mlogit ym x1 x2" "mlogit ym S6 x2" "xb stdp pr" "" "outcome(#2)"
prow "mlogit ym x1 x2" "mlogit ym S6 x2" "stddp" "" "outcome(#2,#3)"
trow "mlogit ym x1 x2" "mlogit ym S6 x2" "x1" "S6"
matrix A = I(6)
matrix A[3,1] = 1e8
matrix A[6,4] = 1e8
row "mlogit ym x1 x2" "mlogit ym S8 x2" A "" "3 6"
prow "mlogit ym x1 x2" "mlogit ym S8 x2" "xb stdp pr" "" "outcome(#2)"
prow "mlogit ym x1 x2" "mlogit ym S8 x2" "stddp" "" "outcome(#2,#3)"
trow "mlogit ym x1 x2" "mlogit ym S8 x2" "x1" "S8"
matrix A = I(6)
matrix A[3,1] = 1e10
matrix A[6,4] = 1e10
row "mlogit ym x1 x2" "mlogit ym S10 x2" A "" "3 6"
prow "mlogit ym x1 x2" "mlogit ym S10 x2" "xb stdp pr" "" "outcome(#2)"
prow "mlogit ym x1 x2" "mlogit ym S10 x2" "stddp" "" "outcome(#2,#3)"
trow "mlogit ym x1 x2" "mlogit ym S10 x2" "x1" "S10"
matrix A = I(6)
matrix A[1,1] = 1e-6
matrix A[4,4] = 1e-6
row "mlogit ym x1 x2" "mlogit ym Xm x2" A "" ""
prow "mlogit ym x1 x2" "mlogit ym Xm x2" "xb stdp pr" "" "outcome(#3)"
trow "mlogit ym x1 x2" "mlogit ym Xm x2" "x1" "Xm"
matrix A = I(6)
matrix A[1,1] = 1e8
matrix A[4,4] = 1e8
row "mlogit ym x1 x2" "mlogit ym Xb x2" A "" ""
prow "mlogit ym x1 x2" "mlogit ym Xb x2" "xb stdp pr" "" "outcome(#3)"
trow "mlogit ym x1 x2" "mlogit ym Xb x2" "x1" "Xb"
matrix A = I(6)
matrix A[3,1] = 1e6
matrix A[6,4] = 1e6
row "mlogit ym x1 x2, robust" "mlogit ym S6 x2, robust" A "" "3 6"
prow "mlogit ym x1 x2, robust" "mlogit ym S6 x2, robust" "xb stdp pr" "" "outcome(#2)"
prow "mlogit ym x1 x2, robust" "mlogit ym S6 x2, robust" "stddp" "" "outcome(#2,#3)"
trow "mlogit ym x1 x2, robust" "mlogit ym S6 x2, robust" "x1" "S6"
matrix A = I(6)
matrix A[3,1] = 1e8
matrix A[6,4] = 1e8
row "mlogit ym x1 x2, robust" "mlogit ym S8 x2, robust" A "" "3 6"
prow "mlogit ym x1 x2, robust" "mlogit ym S8 x2, robust" "xb stdp pr" "" "outcome(#2)"
prow "mlogit ym x1 x2, robust" "mlogit ym S8 x2, robust" "stddp" "" "outcome(#2,#3)"
trow "mlogit ym x1 x2, robust" "mlogit ym S8 x2, robust" "x1" "S8"
matrix A = I(6)
matrix A[3,1] = 1e10
matrix A[6,4] = 1e10
row "mlogit ym x1 x2, robust" "mlogit ym S10 x2, robust" A "" "3 6"
prow "mlogit ym x1 x2, robust" "mlogit ym S10 x2, robust" "xb stdp pr" "" "outcome(#2)"
prow "mlogit ym x1 x2, robust" "mlogit ym S10 x2, robust" "stddp" "" "outcome(#2,#3)"
trow "mlogit ym x1 x2, robust" "mlogit ym S10 x2, robust" "x1" "S10"
matrix A = I(6)
matrix A[1,1] = 1e-6
matrix A[4,4] = 1e-6
row "mlogit ym x1 x2, robust" "mlogit ym Xm x2, robust" A "" ""
prow "mlogit ym x1 x2, robust" "mlogit ym Xm x2, robust" "xb stdp pr" "" "outcome(#3)"
trow "mlogit ym x1 x2, robust" "mlogit ym Xm x2, robust" "x1" "Xm"
matrix A = I(6)
matrix A[1,1] = 1e8
matrix A[4,4] = 1e8
row "mlogit ym x1 x2, robust" "mlogit ym Xb x2, robust" A "" ""
prow "mlogit ym x1 x2, robust" "mlogit ym Xb x2, robust" "xb stdp pr" "" "outcome(#3)"
trow "mlogit ym x1 x2, robust" "mlogit ym Xb x2, robust" "x1" "Xb"
matrix A = I(6)
matrix A[3,1] = 1e6
matrix A[6,4] = 1e6
row "mlogit ym x1 x2, cluster(id)" "mlogit ym S6 x2, cluster(id)" A "" "3 6"
prow "mlogit ym x1 x2, cluster(id)" "mlogit ym S6 x2, cluster(id)" "xb stdp pr" "" "outcome(#2)"
prow "mlogit ym x1 x2, cluster(id)" "mlogit ym S6 x2, cluster(id)" "stddp" "" "outcome(#2,#3)"
trow "mlogit ym x1 x2, cluster(id)" "mlogit ym S6 x2, cluster(id)" "x1" "S6"
matrix A = I(6)
matrix A[3,1] = 1e8
matrix A[6,4] = 1e8
row "mlogit ym x1 x2, cluster(id)" "mlogit ym S8 x2, cluster(id)" A "" "3 6"
prow "mlogit ym x1 x2, cluster(id)" "mlogit ym S8 x2, cluster(id)" "xb stdp pr" "" "outcome(#2)"
prow "mlogit ym x1 x2, cluster(id)" "mlogit ym S8 x2, cluster(id)" "stddp" "" "outcome(#2,#3)"
trow "mlogit ym x1 x2, cluster(id)" "mlogit ym S8 x2, cluster(id)" "x1" "S8"
matrix A = I(6)
matrix A[3,1] = 1e10
matrix A[6,4] = 1e10
row "mlogit ym x1 x2, cluster(id)" "mlogit ym S10 x2, cluster(id)" A "" "3 6"
prow "mlogit ym x1 x2, cluster(id)" "mlogit ym S10 x2, cluster(id)" "xb stdp pr" "" "outcome(#2)"
prow "mlogit ym x1 x2, cluster(id)" "mlogit ym S10 x2, cluster(id)" "stddp" "" "outcome(#2,#3)"
trow "mlogit ym x1 x2, cluster(id)" "mlogit ym S10 x2, cluster(id)" "x1" "S10"
matrix A = I(6)
matrix A[1,1] = 1e-6
matrix A[4,4] = 1e-6
row "mlogit ym x1 x2, cluster(id)" "mlogit ym Xm x2, cluster(id)" A "" ""
prow "mlogit ym x1 x2, cluster(id)" "mlogit ym Xm x2, cluster(id)" "xb stdp pr" "" "outcome(#3)"
trow "mlogit ym x1 x2, cluster(id)" "mlogit ym Xm x2, cluster(id)" "x1" "Xm"
matrix A = I(6)
matrix A[1,1] = 1e8
matrix A[4,4] = 1e8
row "mlogit ym x1 x2, cluster(id)" "mlogit ym Xb x2, cluster(id)" A "" ""
prow "mlogit ym x1 x2, cluster(id)" "mlogit ym Xb x2, cluster(id)" "xb stdp pr" "" "outcome(#3)"
trow "mlogit ym x1 x2, cluster(id)" "mlogit ym Xb x2, cluster(id)" "x1" "Xb"
* ---- tobit
matrix A = I(4)
matrix A[3,1] = 1e6
row "tobit yc x1 x2, ll(0)" "tobit yc S6 x2, ll(0)" A . "3"
prow "tobit yc x1 x2, ll(0)" "tobit yc S6 x2, ll(0)" "xb stdp" "" ""
trow "tobit yc x1 x2, ll(0)" "tobit yc S6 x2, ll(0)" "x1" "S6"
matrix A = I(4)
matrix A[3,1] = 1e8
row "tobit yc x1 x2, ll(0)" "tobit yc S8 x2, ll(0)" A . "3"
prow "tobit yc x1 x2, ll(0)" "tobit yc S8 x2, ll(0)" "xb stdp" "" ""
trow "tobit yc x1 x2, ll(0)" "tobit yc S8 x2, ll(0)" "x1" "S8"
matrix A = I(4)
matrix A[3,1] = 1e10
row "tobit yc x1 x2, ll(0)" "tobit yc S10 x2, ll(0)" A . "3"
prow "tobit yc x1 x2, ll(0)" "tobit yc S10 x2, ll(0)" "xb stdp" "" ""
trow "tobit yc x1 x2, ll(0)" "tobit yc S10 x2, ll(0)" "x1" "S10"
matrix A = I(4)
matrix A[1,1] = 1e-6
row "tobit yc x1 x2, ll(0)" "tobit yc Xm x2, ll(0)" A . ""
prow "tobit yc x1 x2, ll(0)" "tobit yc Xm x2, ll(0)" "xb stdp" "" ""
trow "tobit yc x1 x2, ll(0)" "tobit yc Xm x2, ll(0)" "x1" "Xm"
matrix A = I(4)
matrix A[1,1] = 1e8
row "tobit yc x1 x2, ll(0)" "tobit yc Xb x2, ll(0)" A . ""
prow "tobit yc x1 x2, ll(0)" "tobit yc Xb x2, ll(0)" "xb stdp" "" ""
trow "tobit yc x1 x2, ll(0)" "tobit yc Xb x2, ll(0)" "x1" "Xb"
matrix A = I(4)*1e6
row "tobit yc x1 x2, ll(0)" "tobit ycm x1 x2, ll(0)" A . ""
matrix A = I(4)*1e-8
row "tobit yc x1 x2, ll(0)" "tobit ycb x1 x2, ll(0)" A . ""
* ---- cnreg
matrix A = I(4)
matrix A[3,1] = 1e6
row "cnreg yc x1 x2, censored(cv)" "cnreg yc S6 x2, censored(cv)" A . "3"
prow "cnreg yc x1 x2, censored(cv)" "cnreg yc S6 x2, censored(cv)" "xb stdp" "" ""
trow "cnreg yc x1 x2, censored(cv)" "cnreg yc S6 x2, censored(cv)" "x1" "S6"
matrix A = I(4)
matrix A[3,1] = 1e8
row "cnreg yc x1 x2, censored(cv)" "cnreg yc S8 x2, censored(cv)" A . "3"
prow "cnreg yc x1 x2, censored(cv)" "cnreg yc S8 x2, censored(cv)" "xb stdp" "" ""
trow "cnreg yc x1 x2, censored(cv)" "cnreg yc S8 x2, censored(cv)" "x1" "S8"
matrix A = I(4)
matrix A[3,1] = 1e10
row "cnreg yc x1 x2, censored(cv)" "cnreg yc S10 x2, censored(cv)" A . "3"
prow "cnreg yc x1 x2, censored(cv)" "cnreg yc S10 x2, censored(cv)" "xb stdp" "" ""
trow "cnreg yc x1 x2, censored(cv)" "cnreg yc S10 x2, censored(cv)" "x1" "S10"
matrix A = I(4)
matrix A[1,1] = 1e-6
row "cnreg yc x1 x2, censored(cv)" "cnreg yc Xm x2, censored(cv)" A . ""
prow "cnreg yc x1 x2, censored(cv)" "cnreg yc Xm x2, censored(cv)" "xb stdp" "" ""
trow "cnreg yc x1 x2, censored(cv)" "cnreg yc Xm x2, censored(cv)" "x1" "Xm"
matrix A = I(4)
matrix A[1,1] = 1e8
row "cnreg yc x1 x2, censored(cv)" "cnreg yc Xb x2, censored(cv)" A . ""
prow "cnreg yc x1 x2, censored(cv)" "cnreg yc Xb x2, censored(cv)" "xb stdp" "" ""
trow "cnreg yc x1 x2, censored(cv)" "cnreg yc Xb x2, censored(cv)" "x1" "Xb"
matrix A = I(4)*1e6
row "cnreg yc x1 x2, censored(cv)" "cnreg ycm x1 x2, censored(cv)" A . ""
matrix A = I(4)*1e-8
row "cnreg yc x1 x2, censored(cv)" "cnreg ycb x1 x2, censored(cv)" A . ""
* ---- cox
matrix A = I(2)
row "cox T x1 x2, dead(d)" "cox T S6 x2, dead(d)" A "" ""
trow "cox T x1 x2, dead(d)" "cox T S6 x2, dead(d)" "x1" "S6"
matrix A = I(2)
row "cox T x1 x2, dead(d)" "cox T S8 x2, dead(d)" A "" ""
trow "cox T x1 x2, dead(d)" "cox T S8 x2, dead(d)" "x1" "S8"
matrix A = I(2)
row "cox T x1 x2, dead(d)" "cox T S10 x2, dead(d)" A "" ""
trow "cox T x1 x2, dead(d)" "cox T S10 x2, dead(d)" "x1" "S10"
matrix A = I(2)
matrix A[1,1] = 1e-6
row "cox T x1 x2, dead(d)" "cox T Xm x2, dead(d)" A "" ""
trow "cox T x1 x2, dead(d)" "cox T Xm x2, dead(d)" "x1" "Xm"
matrix A = I(2)
matrix A[1,1] = 1e8
row "cox T x1 x2, dead(d)" "cox T Xb x2, dead(d)" A "" ""
trow "cox T x1 x2, dead(d)" "cox T Xb x2, dead(d)" "x1" "Xb"
* ---- cox robust
matrix A = I(2)
row "cox T x1 x2, dead(d) robust" "cox T S6 x2, dead(d) robust" A "" ""
trow "cox T x1 x2, dead(d) robust" "cox T S6 x2, dead(d) robust" "x1" "S6"
matrix A = I(2)
row "cox T x1 x2, dead(d) robust" "cox T S8 x2, dead(d) robust" A "" ""
trow "cox T x1 x2, dead(d) robust" "cox T S8 x2, dead(d) robust" "x1" "S8"
matrix A = I(2)
row "cox T x1 x2, dead(d) robust" "cox T S10 x2, dead(d) robust" A "" ""
trow "cox T x1 x2, dead(d) robust" "cox T S10 x2, dead(d) robust" "x1" "S10"
matrix A = I(2)
matrix A[1,1] = 1e-6
row "cox T x1 x2, dead(d) robust" "cox T Xm x2, dead(d) robust" A "" ""
trow "cox T x1 x2, dead(d) robust" "cox T Xm x2, dead(d) robust" "x1" "Xm"
matrix A = I(2)
matrix A[1,1] = 1e8
row "cox T x1 x2, dead(d) robust" "cox T Xb x2, dead(d) robust" A "" ""
trow "cox T x1 x2, dead(d) robust" "cox T Xb x2, dead(d) robust" "x1" "Xb"
* ---- clogit
matrix A = I(2)
row "clogit yb x1 x2, group(id)" "clogit yb S6 x2, group(id)" A "" ""
trow "clogit yb x1 x2, group(id)" "clogit yb S6 x2, group(id)" "x1" "S6"
matrix A = I(2)
row "clogit yb x1 x2, group(id)" "clogit yb S8 x2, group(id)" A "" ""
trow "clogit yb x1 x2, group(id)" "clogit yb S8 x2, group(id)" "x1" "S8"
matrix A = I(2)
row "clogit yb x1 x2, group(id)" "clogit yb S10 x2, group(id)" A "" ""
trow "clogit yb x1 x2, group(id)" "clogit yb S10 x2, group(id)" "x1" "S10"
matrix A = I(2)
matrix A[1,1] = 1e-6
row "clogit yb x1 x2, group(id)" "clogit yb Xm x2, group(id)" A "" ""
trow "clogit yb x1 x2, group(id)" "clogit yb Xm x2, group(id)" "x1" "Xm"
matrix A = I(2)
matrix A[1,1] = 1e8
row "clogit yb x1 x2, group(id)" "clogit yb Xb x2, group(id)" A "" ""
trow "clogit yb x1 x2, group(id)" "clogit yb Xb x2, group(id)" "x1" "Xb"
matrix A = I(2)
matrix A = I(2)
matrix A = I(2)
matrix A = I(2)
matrix A[1,1] = 1e-6
matrix A = I(2)
matrix A[1,1] = 1e8

gen byte ypr = y > 27
gen double aw = 0.5 + mod(n, 7)/7
matrix B0 = (0, 0, 0, 0.5)
matrix B2 = (0, 0, 25, 0, 1)
local re "i(id) w(one) nolog"
matrix A = I(4)
matrix A[3,1] = 1e6
row "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) probit" "_XTRENORM ypr S6 x2, i(id) w(one) nolog b(B0) probit" A "" "3"
trow "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) probit" "_XTRENORM ypr S6 x2, i(id) w(one) nolog b(B0) probit" "x1" "S6"
matrix A = I(4)
matrix A[3,1] = 1e8
row "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) probit" "_XTRENORM ypr S8 x2, i(id) w(one) nolog b(B0) probit" A "" "3"
trow "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) probit" "_XTRENORM ypr S8 x2, i(id) w(one) nolog b(B0) probit" "x1" "S8"
matrix A = I(4)
matrix A[3,1] = 1e10
row "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) probit" "_XTRENORM ypr S10 x2, i(id) w(one) nolog b(B0) probit" A "" "3"
trow "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) probit" "_XTRENORM ypr S10 x2, i(id) w(one) nolog b(B0) probit" "x1" "S10"
matrix A = I(4)
matrix A[1,1] = 1e-6
row "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) probit" "_XTRENORM ypr Xm x2, i(id) w(one) nolog b(B0) probit" A
prow "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) probit" "_XTRENORM ypr Xm x2, i(id) w(one) nolog b(B0) probit" "xb stdp"
matrix A = I(4)
matrix A[1,1] = 1e8
row "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) probit" "_XTRENORM ypr Xb x2, i(id) w(one) nolog b(B0) probit" A
prow "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) probit" "_XTRENORM ypr Xb x2, i(id) w(one) nolog b(B0) probit" "xb stdp"
matrix A = I(4)
matrix A[3,1] = 1e6
row "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) logit" "_XTRENORM ypr S6 x2, i(id) w(one) nolog b(B0) logit" A "" "3"
trow "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) logit" "_XTRENORM ypr S6 x2, i(id) w(one) nolog b(B0) logit" "x1" "S6"
matrix A = I(4)
matrix A[3,1] = 1e8
row "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) logit" "_XTRENORM ypr S8 x2, i(id) w(one) nolog b(B0) logit" A "" "3"
trow "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) logit" "_XTRENORM ypr S8 x2, i(id) w(one) nolog b(B0) logit" "x1" "S8"
matrix A = I(4)
matrix A[3,1] = 1e10
row "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) logit" "_XTRENORM ypr S10 x2, i(id) w(one) nolog b(B0) logit" A "" "3"
trow "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) logit" "_XTRENORM ypr S10 x2, i(id) w(one) nolog b(B0) logit" "x1" "S10"
matrix A = I(4)
matrix A[1,1] = 1e-6
row "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) logit" "_XTRENORM ypr Xm x2, i(id) w(one) nolog b(B0) logit" A
prow "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) logit" "_XTRENORM ypr Xm x2, i(id) w(one) nolog b(B0) logit" "xb stdp"
matrix A = I(4)
matrix A[1,1] = 1e8
row "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) logit" "_XTRENORM ypr Xb x2, i(id) w(one) nolog b(B0) logit" A
prow "_XTRENORM ypr x1 x2, i(id) w(one) nolog b(B0) logit" "_XTRENORM ypr Xb x2, i(id) w(one) nolog b(B0) logit" "xb stdp"
matrix A = I(5)
matrix A[3,1] = 1e6
row "_XTRENORM y x1 x2, i(id) w(one) nolog b(B2) regress" "_XTRENORM y S6 x2, i(id) w(one) nolog b(B2) regress" A "" "3"
trow "_XTRENORM y x1 x2, i(id) w(one) nolog b(B2) regress" "_XTRENORM y S6 x2, i(id) w(one) nolog b(B2) regress" "x1" "S6"
matrix A = I(5)
matrix A[3,1] = 1e8
row "_XTRENORM y x1 x2, i(id) w(one) nolog b(B2) regress" "_XTRENORM y S8 x2, i(id) w(one) nolog b(B2) regress" A "" "3"
trow "_XTRENORM y x1 x2, i(id) w(one) nolog b(B2) regress" "_XTRENORM y S8 x2, i(id) w(one) nolog b(B2) regress" "x1" "S8"
matrix A = I(5)
matrix A[3,1] = 1e10
row "_XTRENORM y x1 x2, i(id) w(one) nolog b(B2) regress" "_XTRENORM y S10 x2, i(id) w(one) nolog b(B2) regress" A "" "3"
trow "_XTRENORM y x1 x2, i(id) w(one) nolog b(B2) regress" "_XTRENORM y S10 x2, i(id) w(one) nolog b(B2) regress" "x1" "S10"
matrix A = I(5)
matrix A[1,1] = 1e-6
row "_XTRENORM y x1 x2, i(id) w(one) nolog b(B2) regress" "_XTRENORM y Xm x2, i(id) w(one) nolog b(B2) regress" A
prow "_XTRENORM y x1 x2, i(id) w(one) nolog b(B2) regress" "_XTRENORM y Xm x2, i(id) w(one) nolog b(B2) regress" "xb stdp"
matrix A = I(5)
matrix A[1,1] = 1e8
row "_XTRENORM y x1 x2, i(id) w(one) nolog b(B2) regress" "_XTRENORM y Xb x2, i(id) w(one) nolog b(B2) regress" A
prow "_XTRENORM y x1 x2, i(id) w(one) nolog b(B2) regress" "_XTRENORM y Xb x2, i(id) w(one) nolog b(B2) regress" "xb stdp"
program define hubfit
    args y x
    regress `y' `x' x2
    capture drop U_e
    _predict double U_e, residuals
    _huber U_e one, group(id)
end
matrix A = I(3)
matrix A[3,1] = 1e6
row "hubfit y x1" "hubfit y S6" A . "3"
prow "hubfit y x1" "hubfit Y6 x1" "stdp hat residuals"
trow "hubfit y x1" "hubfit y S6" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "hubfit y x1" "hubfit y S8" A . "3"
prow "hubfit y x1" "hubfit Y8 x1" "stdp hat residuals"
trow "hubfit y x1" "hubfit y S8" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "hubfit y x1" "hubfit y S10" A . "3"
prow "hubfit y x1" "hubfit Y10 x1" "stdp hat residuals"
trow "hubfit y x1" "hubfit y S10" "x1" "S10"
matrix A = I(3)
matrix A[1,1] = 1e-6
row "hubfit y x1" "hubfit y Xm" A .
prow "hubfit y x1" "hubfit y Xm" "stdp hat"
matrix A = I(3)
matrix A[1,1] = 1e8
row "hubfit y x1" "hubfit y Xb" A .
prow "hubfit y x1" "hubfit y Xb" "stdp hat"
matrix A = I(3)*1e6
row "hubfit y x1" "hubfit Ym x1" A .
program define robfit
    args y x opts
    quietly regress `y' `x' x2
    matrix U_rb = e(b)
    matrix U_rV = e(V) / (e(rmse)^2)
    capture drop U_e
    quietly _predict double U_e, resid
    estimates post U_rb U_rV
    _robust U_e `opts'
end
matrix A = I(3)
matrix A[3,1] = 1e6
row "robfit y x1 " "robfit y S6 " A . "3"
prow "robfit y x1 " "robfit y S6 " "xb stdp"
trow "robfit y x1 " "robfit y S6 " "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "robfit y x1 " "robfit y S8 " A . "3"
prow "robfit y x1 " "robfit y S8 " "xb stdp"
trow "robfit y x1 " "robfit y S8 " "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "robfit y x1 " "robfit y S10 " A . "3"
prow "robfit y x1 " "robfit y S10 " "xb stdp"
trow "robfit y x1 " "robfit y S10 " "x1" "S10"
matrix A = I(3)
matrix A[3,1] = 1e6
row "robfit y x1 ,cluster(id)" "robfit y S6 ,cluster(id)" A . "3"
prow "robfit y x1 ,cluster(id)" "robfit y S6 ,cluster(id)" "xb stdp"
trow "robfit y x1 ,cluster(id)" "robfit y S6 ,cluster(id)" "x1" "S6"
matrix A = I(3)
matrix A[3,1] = 1e8
row "robfit y x1 ,cluster(id)" "robfit y S8 ,cluster(id)" A . "3"
prow "robfit y x1 ,cluster(id)" "robfit y S8 ,cluster(id)" "xb stdp"
trow "robfit y x1 ,cluster(id)" "robfit y S8 ,cluster(id)" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "robfit y x1 ,cluster(id)" "robfit y S10 ,cluster(id)" A . "3"
prow "robfit y x1 ,cluster(id)" "robfit y S10 ,cluster(id)" "xb stdp"
trow "robfit y x1 ,cluster(id)" "robfit y S10 ,cluster(id)" "x1" "S10"
matrix A = I(3)
matrix A[3,1] = 1e8
row "regress y x1 x2 [aw=aw]" "regress y S8 x2 [aw=aw]" A "" "3"
prow "regress y x1 x2 [aw=aw]" "regress y S8 x2 [aw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "regress y x1 x2 [aw=aw]" "regress y S8 x2 [aw=aw]" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "regress y x1 x2 [aw=aw]" "regress y S10 x2 [aw=aw]" A "" "3"
prow "regress y x1 x2 [aw=aw]" "regress y S10 x2 [aw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "regress y x1 x2 [aw=aw]" "regress y S10 x2 [aw=aw]" "x1" "S10"
matrix A = I(3)
matrix A[3,1] = 1e8
row "regress y x1 x2 [pw=aw]" "regress y S8 x2 [pw=aw]" A "" "3"
prow "regress y x1 x2 [pw=aw]" "regress y S8 x2 [pw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "regress y x1 x2 [pw=aw]" "regress y S8 x2 [pw=aw]" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "regress y x1 x2 [pw=aw]" "regress y S10 x2 [pw=aw]" A "" "3"
prow "regress y x1 x2 [pw=aw]" "regress y S10 x2 [pw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "regress y x1 x2 [pw=aw]" "regress y S10 x2 [pw=aw]" "x1" "S10"
matrix A = I(3)
matrix A[3,1] = 1e8
row "regress y x1 x2 [fw=one]" "regress y S8 x2 [fw=one]" A "" "3"
prow "regress y x1 x2 [fw=one]" "regress y S8 x2 [fw=one]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "regress y x1 x2 [fw=one]" "regress y S8 x2 [fw=one]" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "regress y x1 x2 [fw=one]" "regress y S10 x2 [fw=one]" A "" "3"
prow "regress y x1 x2 [fw=one]" "regress y S10 x2 [fw=one]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "regress y x1 x2 [fw=one]" "regress y S10 x2 [fw=one]" "x1" "S10"
matrix A = I(3)
matrix A[3,1] = 1e8
row "regress y x1 x2 [iw=aw]" "regress y S8 x2 [iw=aw]" A "" "3"
prow "regress y x1 x2 [iw=aw]" "regress y S8 x2 [iw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "regress y x1 x2 [iw=aw]" "regress y S8 x2 [iw=aw]" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "regress y x1 x2 [iw=aw]" "regress y S10 x2 [iw=aw]" A "" "3"
prow "regress y x1 x2 [iw=aw]" "regress y S10 x2 [iw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "regress y x1 x2 [iw=aw]" "regress y S10 x2 [iw=aw]" "x1" "S10"
matrix A = I(3)
matrix A[3,1] = 1e8
row "logit yb x1 x2 [aw=aw]" "logit yb S8 x2 [aw=aw]" A "" "3"
prow "logit yb x1 x2 [aw=aw]" "logit yb S8 x2 [aw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "logit yb x1 x2 [aw=aw]" "logit yb S8 x2 [aw=aw]" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "logit yb x1 x2 [aw=aw]" "logit yb S10 x2 [aw=aw]" A "" "3"
prow "logit yb x1 x2 [aw=aw]" "logit yb S10 x2 [aw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "logit yb x1 x2 [aw=aw]" "logit yb S10 x2 [aw=aw]" "x1" "S10"
matrix A = I(3)
matrix A[3,1] = 1e8
row "logit yb x1 x2 [pw=aw]" "logit yb S8 x2 [pw=aw]" A "" "3"
prow "logit yb x1 x2 [pw=aw]" "logit yb S8 x2 [pw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "logit yb x1 x2 [pw=aw]" "logit yb S8 x2 [pw=aw]" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "logit yb x1 x2 [pw=aw]" "logit yb S10 x2 [pw=aw]" A "" "3"
prow "logit yb x1 x2 [pw=aw]" "logit yb S10 x2 [pw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "logit yb x1 x2 [pw=aw]" "logit yb S10 x2 [pw=aw]" "x1" "S10"
matrix A = I(3)
matrix A[3,1] = 1e8
row "logit yb x1 x2 [fw=one]" "logit yb S8 x2 [fw=one]" A "" "3"
prow "logit yb x1 x2 [fw=one]" "logit yb S8 x2 [fw=one]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "logit yb x1 x2 [fw=one]" "logit yb S8 x2 [fw=one]" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "logit yb x1 x2 [fw=one]" "logit yb S10 x2 [fw=one]" A "" "3"
prow "logit yb x1 x2 [fw=one]" "logit yb S10 x2 [fw=one]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "logit yb x1 x2 [fw=one]" "logit yb S10 x2 [fw=one]" "x1" "S10"
matrix A = I(3)
matrix A[3,1] = 1e8
row "logit yb x1 x2 [iw=aw]" "logit yb S8 x2 [iw=aw]" A "" "3"
prow "logit yb x1 x2 [iw=aw]" "logit yb S8 x2 [iw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "logit yb x1 x2 [iw=aw]" "logit yb S8 x2 [iw=aw]" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "logit yb x1 x2 [iw=aw]" "logit yb S10 x2 [iw=aw]" A "" "3"
prow "logit yb x1 x2 [iw=aw]" "logit yb S10 x2 [iw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "logit yb x1 x2 [iw=aw]" "logit yb S10 x2 [iw=aw]" "x1" "S10"
matrix A = I(3)
matrix A[3,1] = 1e8
row "probit yb x1 x2 [aw=aw]" "probit yb S8 x2 [aw=aw]" A "" "3"
prow "probit yb x1 x2 [aw=aw]" "probit yb S8 x2 [aw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "probit yb x1 x2 [aw=aw]" "probit yb S8 x2 [aw=aw]" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "probit yb x1 x2 [aw=aw]" "probit yb S10 x2 [aw=aw]" A "" "3"
prow "probit yb x1 x2 [aw=aw]" "probit yb S10 x2 [aw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "probit yb x1 x2 [aw=aw]" "probit yb S10 x2 [aw=aw]" "x1" "S10"
matrix A = I(3)
matrix A[3,1] = 1e8
row "probit yb x1 x2 [pw=aw]" "probit yb S8 x2 [pw=aw]" A "" "3"
prow "probit yb x1 x2 [pw=aw]" "probit yb S8 x2 [pw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "probit yb x1 x2 [pw=aw]" "probit yb S8 x2 [pw=aw]" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "probit yb x1 x2 [pw=aw]" "probit yb S10 x2 [pw=aw]" A "" "3"
prow "probit yb x1 x2 [pw=aw]" "probit yb S10 x2 [pw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "probit yb x1 x2 [pw=aw]" "probit yb S10 x2 [pw=aw]" "x1" "S10"
matrix A = I(3)
matrix A[3,1] = 1e8
row "probit yb x1 x2 [fw=one]" "probit yb S8 x2 [fw=one]" A "" "3"
prow "probit yb x1 x2 [fw=one]" "probit yb S8 x2 [fw=one]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "probit yb x1 x2 [fw=one]" "probit yb S8 x2 [fw=one]" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "probit yb x1 x2 [fw=one]" "probit yb S10 x2 [fw=one]" A "" "3"
prow "probit yb x1 x2 [fw=one]" "probit yb S10 x2 [fw=one]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "probit yb x1 x2 [fw=one]" "probit yb S10 x2 [fw=one]" "x1" "S10"
matrix A = I(3)
matrix A[3,1] = 1e8
row "probit yb x1 x2 [iw=aw]" "probit yb S8 x2 [iw=aw]" A "" "3"
prow "probit yb x1 x2 [iw=aw]" "probit yb S8 x2 [iw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "probit yb x1 x2 [iw=aw]" "probit yb S8 x2 [iw=aw]" "x1" "S8"
matrix A = I(3)
matrix A[3,1] = 1e10
row "probit yb x1 x2 [iw=aw]" "probit yb S10 x2 [iw=aw]" A "" "3"
prow "probit yb x1 x2 [iw=aw]" "probit yb S10 x2 [iw=aw]" "xb stdp stdf hat stdr rstandard rstudent cooksd"
trow "probit yb x1 x2 [iw=aw]" "probit yb S10 x2 [iw=aw]" "x1" "S10"
prow "ologit ym x1 x2" "ologit ym S8 x2" "pr" "" "outcome(#1)"
prow "ologit ym x1 x2" "ologit ym S8 x2" "pr" "" "outcome(#3)"
trow "ologit ym x1 x2" "ologit ym S8 x2" "x1 x2" "S8 x2"
prow "ologit ym x1 x2" "ologit ym S10 x2" "pr" "" "outcome(#1)"
prow "ologit ym x1 x2" "ologit ym S10 x2" "pr" "" "outcome(#3)"
trow "ologit ym x1 x2" "ologit ym S10 x2" "x1 x2" "S10 x2"
prow "oprobit ym x1 x2" "oprobit ym S8 x2" "pr" "" "outcome(#1)"
prow "oprobit ym x1 x2" "oprobit ym S8 x2" "pr" "" "outcome(#3)"
trow "oprobit ym x1 x2" "oprobit ym S8 x2" "x1 x2" "S8 x2"
prow "oprobit ym x1 x2" "oprobit ym S10 x2" "pr" "" "outcome(#1)"
prow "oprobit ym x1 x2" "oprobit ym S10 x2" "pr" "" "outcome(#3)"
trow "oprobit ym x1 x2" "oprobit ym S10 x2" "x1 x2" "S10 x2"
prow "mlogit ym x1 x2" "mlogit ym S8 x2" "pr" "" "outcome(#1)"
prow "mlogit ym x1 x2" "mlogit ym S8 x2" "pr" "" "outcome(#3)"
trow "mlogit ym x1 x2" "mlogit ym S8 x2" "x1 x2" "S8 x2"
prow "mlogit ym x1 x2" "mlogit ym S10 x2" "pr" "" "outcome(#1)"
prow "mlogit ym x1 x2" "mlogit ym S10 x2" "pr" "" "outcome(#3)"
trow "mlogit ym x1 x2" "mlogit ym S10 x2" "x1 x2" "S10 x2"
prow "anova y g4 x1, continuous(x1)" "anova Y6 g4 S6, continuous(S6)" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "anova y g4 x1, continuous(x1)" "anova Y6 g4 S6, continuous(S6)" "g4" "g4"
trow "regress y x1 x2" "regress Y6 S6 x2" "x1 x2" "S6 x2"
prow "anova y g4 x1, continuous(x1)" "anova Y8 g4 S8, continuous(S8)" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "anova y g4 x1, continuous(x1)" "anova Y8 g4 S8, continuous(S8)" "g4" "g4"
trow "regress y x1 x2" "regress Y8 S8 x2" "x1 x2" "S8 x2"
prow "anova y g4 x1, continuous(x1)" "anova Y10 g4 S10, continuous(S10)" "stdp stdf stdr hat residuals rstandard rstudent cooksd"
trow "anova y g4 x1, continuous(x1)" "anova Y10 g4 S10, continuous(S10)" "g4" "g4"
trow "regress y x1 x2" "regress Y10 S10 x2" "x1 x2" "S10 x2"

gen double T8 = T*1e8
gen double ycY8 = yc + 1e8
gen double ycY10 = yc + 1e10
gen double cvb = cv
* _qreg
program define qrow
    args base changed A
    quietly `base'
    matrix Q0 = e(b)
    scalar ad0 = e(sum_adev)
    quietly `changed'
    matrix Q1 = e(b) * `A''
    local k = colsof(Q0)
    local i 1
    while `i' <= `k' {
        capture noisily near el(Q1,1,`i') el(Q0,1,`i') max(1,abs(el(Q0,1,`i'))) "`changed' b[`i']"
        if _rc {
            display "BAD qreg b: `changed'"
        }
        local i = `i' + 1
    }
    capture noisily near e(sum_adev) ad0 ad0 "`changed' sum_adev"
    if _rc {
        display "BAD qreg adev: `changed'"
    }
end
matrix A = I(3)
matrix A[3,1] = 1e6
qrow "_qreg y x1 x2" "_qreg y S6 x2" A
prow "_qreg y x1 x2" "_qreg y S6 x2" "xb residuals stdp"
matrix A[3,1] = 1e8
qrow "_qreg y x1 x2" "_qreg y S8 x2" A
prow "_qreg y x1 x2" "_qreg y S8 x2" "xb residuals stdp"
matrix A[3,1] = 1e10
qrow "_qreg y x1 x2" "_qreg y S10 x2" A
prow "_qreg y x1 x2" "_qreg y S10 x2" "xb residuals stdp"
matrix A = I(3)
matrix A[1,1] = 1e8
qrow "_qreg y x1 x2" "_qreg y Xb x2" A
matrix A[1,1] = 1e-6
qrow "_qreg y x1 x2" "_qreg y Xm x2" A
prow "_qreg y x1 x2" "_qreg Y8 x1 x2" "residuals"
prow "_qreg y x1 x2" "_qreg Y10 x1 x2" "residuals"
* cox with times scaled
matrix A = I(2)
row "cox T x1 x2, dead(d)" "cox T8 x1 x2, dead(d)" A
row "cox T x1 x2, dead(d) robust" "cox T8 x1 x2, dead(d) robust" A
* tobit with the outcome shifted along with its limit
matrix A = I(4)
matrix A[3,3] = 1
row "tobit yc x1 x2, ll(0)" "tobit ycY8 x1 x2, ll(1e8)" A . "3"
prow "tobit yc x1 x2, ll(0)" "tobit ycY8 x1 x2, ll(1e8)" "stdp"
trow "tobit yc x1 x2, ll(0)" "tobit ycY8 x1 x2, ll(1e8)" "x1" "x1"
row "cnreg yc x1 x2, censored(cv)" "cnreg ycY8 x1 x2, censored(cv)" A . "3"
* regress robust with scores
program define scfit
    args y x opts
    capture drop U_s*
    quietly regress `y' `x' x2, robust score(U_s) `opts'
end
spred "scfit y x1" "scfit y S8" "xb"
quietly scfit y x1
gen double sc0 = U_s
quietly scfit y S8
gen double sc8 = U_s
quietly scfit y S10
gen double sc10 = U_s
gen double dsc = abs(sc8 - sc0) + abs(sc10 - sc0)
summarize sc0 dsc
* factor then score
gen double v1 = x1
gen double v2 = x2 + 0.3*x1
gen double v3 = y
gen double V1 = x1 + 1e8
gen double V2 = v2*1e8
gen double V3 = y + 1e10
quietly factor v1 v2 v3, factors(1)
score f0
quietly factor V1 V2 V3, factors(1)
score f8
gen double df = abs(f8 - f0)
summarize f0 df
quietly factor v1 v2 v3, factors(1) ml
score g0
quietly factor V1 V2 V3, factors(1) ml
score g8
gen double dg = abs(g8 - g0)
summarize g0 dg
* random-effects linear with y shifted, start values moved along
matrix A = I(5)
local re "i(id) w(one) nolog"

trow "regress y x1 x2" "regress y S8 x2" "x1 = x2" "S8 = x2"
trow "regress y x1 x2" "regress y S8 x2" "x1 + 2*x2 = 1" "S8 + 2*x2 = 1"
trow "regress y x1 x2" "regress y S10 x2" "x1 = x2" "S10 = x2"
trow "regress y x1 x2" "regress y S10 x2" "x1 + 2*x2 = 1" "S10 + 2*x2 = 1"
trow "regress y x1 x2, robust" "regress y S8 x2, robust" "x1 = x2" "S8 = x2"
trow "regress y x1 x2, robust" "regress y S8 x2, robust" "x1 + 2*x2 = 1" "S8 + 2*x2 = 1"
trow "regress y x1 x2, robust" "regress y S10 x2, robust" "x1 = x2" "S10 = x2"
trow "regress y x1 x2, robust" "regress y S10 x2, robust" "x1 + 2*x2 = 1" "S10 + 2*x2 = 1"
trow "regress y x1 x2, cluster(id)" "regress y S8 x2, cluster(id)" "x1 = x2" "S8 = x2"
trow "regress y x1 x2, cluster(id)" "regress y S8 x2, cluster(id)" "x1 + 2*x2 = 1" "S8 + 2*x2 = 1"
trow "regress y x1 x2, cluster(id)" "regress y S10 x2, cluster(id)" "x1 = x2" "S10 = x2"
trow "regress y x1 x2, cluster(id)" "regress y S10 x2, cluster(id)" "x1 + 2*x2 = 1" "S10 + 2*x2 = 1"
trow "regress y x1 x2, hc3" "regress y S8 x2, hc3" "x1 = x2" "S8 = x2"
trow "regress y x1 x2, hc3" "regress y S8 x2, hc3" "x1 + 2*x2 = 1" "S8 + 2*x2 = 1"
trow "regress y x1 x2, hc3" "regress y S10 x2, hc3" "x1 = x2" "S10 = x2"
trow "regress y x1 x2, hc3" "regress y S10 x2, hc3" "x1 + 2*x2 = 1" "S10 + 2*x2 = 1"
trow "regress y x1 x2 (z x2)" "regress y S8 x2 (Z8 x2)" "x1 = x2" "S8 = x2"
trow "regress y x1 x2 (z x2)" "regress y S8 x2 (Z8 x2)" "x1 + 2*x2 = 1" "S8 + 2*x2 = 1"
trow "regress y x1 x2 (z x2)" "regress y S10 x2 (Z10 x2)" "x1 = x2" "S10 = x2"
trow "regress y x1 x2 (z x2)" "regress y S10 x2 (Z10 x2)" "x1 + 2*x2 = 1" "S10 + 2*x2 = 1"
trow "regress y x1 x2 (z x2), cluster(id)" "regress y S8 x2 (Z8 x2), cluster(id)" "x1 = x2" "S8 = x2"
trow "regress y x1 x2 (z x2), cluster(id)" "regress y S8 x2 (Z8 x2), cluster(id)" "x1 + 2*x2 = 1" "S8 + 2*x2 = 1"
trow "regress y x1 x2 (z x2), cluster(id)" "regress y S10 x2 (Z10 x2), cluster(id)" "x1 = x2" "S10 = x2"
trow "regress y x1 x2 (z x2), cluster(id)" "regress y S10 x2 (Z10 x2), cluster(id)" "x1 + 2*x2 = 1" "S10 + 2*x2 = 1"
trow "logit yb x1 x2" "logit yb S8 x2" "x1 = x2" "S8 = x2"
trow "logit yb x1 x2" "logit yb S8 x2" "x1 + 2*x2 = 1" "S8 + 2*x2 = 1"
trow "logit yb x1 x2" "logit yb S10 x2" "x1 = x2" "S10 = x2"
trow "logit yb x1 x2" "logit yb S10 x2" "x1 + 2*x2 = 1" "S10 + 2*x2 = 1"
trow "logit yb x1 x2, cluster(id)" "logit yb S8 x2, cluster(id)" "x1 = x2" "S8 = x2"
trow "logit yb x1 x2, cluster(id)" "logit yb S8 x2, cluster(id)" "x1 + 2*x2 = 1" "S8 + 2*x2 = 1"
trow "logit yb x1 x2, cluster(id)" "logit yb S10 x2, cluster(id)" "x1 = x2" "S10 = x2"
trow "logit yb x1 x2, cluster(id)" "logit yb S10 x2, cluster(id)" "x1 + 2*x2 = 1" "S10 + 2*x2 = 1"
trow "probit yb x1 x2, robust" "probit yb S8 x2, robust" "x1 = x2" "S8 = x2"
trow "probit yb x1 x2, robust" "probit yb S8 x2, robust" "x1 + 2*x2 = 1" "S8 + 2*x2 = 1"
trow "probit yb x1 x2, robust" "probit yb S10 x2, robust" "x1 = x2" "S10 = x2"
trow "probit yb x1 x2, robust" "probit yb S10 x2, robust" "x1 + 2*x2 = 1" "S10 + 2*x2 = 1"
trow "ologit ym x1 x2" "ologit ym S8 x2" "x1 = x2" "S8 = x2"
trow "ologit ym x1 x2" "ologit ym S8 x2" "x1 + 2*x2 = 1" "S8 + 2*x2 = 1"
trow "ologit ym x1 x2" "ologit ym S10 x2" "x1 = x2" "S10 = x2"
trow "ologit ym x1 x2" "ologit ym S10 x2" "x1 + 2*x2 = 1" "S10 + 2*x2 = 1"
trow "oprobit ym x1 x2, robust" "oprobit ym S8 x2, robust" "x1 = x2" "S8 = x2"
trow "oprobit ym x1 x2, robust" "oprobit ym S8 x2, robust" "x1 + 2*x2 = 1" "S8 + 2*x2 = 1"
trow "oprobit ym x1 x2, robust" "oprobit ym S10 x2, robust" "x1 = x2" "S10 = x2"
trow "oprobit ym x1 x2, robust" "oprobit ym S10 x2, robust" "x1 + 2*x2 = 1" "S10 + 2*x2 = 1"
trow "tobit yc x1 x2, ll(0)" "tobit yc S8 x2, ll(0)" "x1 = x2" "S8 = x2"
trow "tobit yc x1 x2, ll(0)" "tobit yc S8 x2, ll(0)" "x1 + 2*x2 = 1" "S8 + 2*x2 = 1"
trow "tobit yc x1 x2, ll(0)" "tobit yc S10 x2, ll(0)" "x1 = x2" "S10 = x2"
trow "tobit yc x1 x2, ll(0)" "tobit yc S10 x2, ll(0)" "x1 + 2*x2 = 1" "S10 + 2*x2 = 1"
trow "cox T x1 x2, dead(d)" "cox T S8 x2, dead(d)" "x1 = x2" "S8 = x2"
trow "cox T x1 x2, dead(d)" "cox T S8 x2, dead(d)" "x1 + 2*x2 = 1" "S8 + 2*x2 = 1"
trow "cox T x1 x2, dead(d)" "cox T S10 x2, dead(d)" "x1 = x2" "S10 = x2"
trow "cox T x1 x2, dead(d)" "cox T S10 x2, dead(d)" "x1 + 2*x2 = 1" "S10 + 2*x2 = 1"
trow "clogit yb x1 x2, group(id)" "clogit yb S8 x2, group(id)" "x1 = x2" "S8 = x2"
trow "clogit yb x1 x2, group(id)" "clogit yb S8 x2, group(id)" "x1 + 2*x2 = 1" "S8 + 2*x2 = 1"
trow "clogit yb x1 x2, group(id)" "clogit yb S10 x2, group(id)" "x1 = x2" "S10 = x2"
trow "clogit yb x1 x2, group(id)" "clogit yb S10 x2, group(id)" "x1 + 2*x2 = 1" "S10 + 2*x2 = 1"
trow "mlogit ym x1 x2" "mlogit ym S8 x2" "[2]x1 = [3]x1" "[2]S8 = [3]S8"
trow "mlogit ym x1 x2" "mlogit ym S10 x2" "[2]x1 = [3]x1" "[2]S10 = [3]S10"
trow "mlogit ym x1 x2, robust" "mlogit ym S10 x2, robust" "[2]x1 = [3]x1" "[2]S10 = [3]S10"
trow "mlogit ym x1 x2" "mlogit ym S10 x2" "x1" "S10"
trow "mlogit ym x1 x2, cluster(id)" "mlogit ym S10 x2, cluster(id)" "x1" "S10"

