* The random sweep of likelihood fits: Rscript gen.R 118 60 writes designs.csv;
* orvex /e /q do sweep.do runs logit, probit, tobit, cnreg, ologit, oprobit,
* mlogit and _huber on each design and writes RES lines to sweep.log;
* python3 parse.py sweep.log > res.txt joins them; Rscript check.R refits
* each fit that ended with code 0 on its kept columns (glm, survreg, polr,
* multinom) and flags an ll below R's by more than 1e-6.
set memory 200m
insheet using designs.csv, comma double clear
quietly summarize design
local nd = r(max)
program define runfit
    args d name fit
    display "BEGIN `d' `name'"
    capture noisily `fit'
    local rc = _rc
    if `rc' {
        display "RES `d' `name' rc `rc'"
        exit
    }
    matrix K_b = e(b)
    local got : colnames K_b
    matrix K_V = e(V)
    local k = rowsof(K_V)
    local i = 1
    local dmin = .
    local bad = 0
    while `i' <= `k' {
        local v = el(K_V,`i',`i')
        if !(`v' > 0 & `v' < .) & !(`v' == 0 & el(K_b,1,`i') == 0) {
            local bad = `bad' + 1
        }
        local i = `i' + 1
    }
    capture matrix symeigen K_X K_e = K_V
    local emin = .
    local emax = .
    if !_rc {
        local emax = el(K_e,1,1)
        local emin = el(K_e,1,`k')
    }
    display "RES `d' `name' rc 0 ll " %21.15g e(ll) " N " e(N) " bad `bad' emin " %12.4g `emin' " emax " %12.4g `emax' " kept `got'"
end
local d = 0
while `d' < `nd' {
    local d = `d' + 1
    preserve
    quietly keep if design == `d'
    gen byte cln = -cl
    local X "x1 x2 x3 x4 x5 x6 x7 x8 x9 x10 x11"
    runfit `d' logit "logit yb `X'"
    runfit `d' probit "probit yb `X'"
    runfit `d' tobit "tobit yc `X', ll(0)"
    runfit `d' cnreg "cnreg yc `X', censored(cln)"
    runfit `d' ologit "ologit yo `X'"
    runfit `d' oprobit "oprobit yo `X'"
    runfit `d' mlogit "mlogit ym `X'"
    quietly regress yc `X'
    quietly _predict double e_r, resid
    gen byte one = 1
    runfit `d' huber "_huber e_r one"
    restore
}
