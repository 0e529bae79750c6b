* Predictions after fits without a constant whose columns make it up, with
* x10 = xs + 1e10 read about its mean and the shift taken up by the
* constant's combination of columns: _predict's xb and stdp hold the digits
* of the exact fit on the same stored doubles at every row of the data.
* The combination comes from sums a few units in its last place off; each
* observation must read it as exactly 1, or the shift times that rounding
* (1e10 * 1e-15) reaches the prediction. The sets below: four dummies times
* 0.1 (no double makes 10 * 0.1 exactly 1, so the combination is held as a
* pair), a column of ones among others, two dummies, fifty dummies (one or
* two observations each), with [fw] and [aw].
* Exact values: predict_nocons_pair.files/exact.py (mpmath at 40 digits,
* Newton to convergence; tobit in the terms b/sigma, 1/sigma, its V for b
* by the delta rule; regress from the normal equations), each line below
* the one printed for that fit: xb and stdp at observations 1, 2 and 8
* (g 1, 2 and 4; h 1, 8 and 50).
set matsize 100
insheet using pair.csv, comma double clear
gen double x10 = xs + 1e10
gen double yt = cond(yb, xs + 0.5, -0.3)
gen double y = yo + 0.25*z
gen int fq = 1 + mod(_n, 3)
gen double one = 1
gen double c1 = g <= 2
gen double c2 = g > 2
local j = 1
while `j' <= 4 {
    gen double e`j' = 0.1*(g == `j')
    local j = `j' + 1
}
local j = 1
while `j' <= 50 {
    gen double h`j' = h == `j'
    local j = `j' + 1
}

* fitchk "fit" xb1 sp1 xb2 sp2 xb8 sp8: xb within 1e-9 of the exact stdp
* of the exact value, stdp within 1e-9 relative.
program define fitchk
    args fit x1 s1 x2 s2 x8 s8
    quietly `fit'
    capture drop xb sp
    _predict double xb, xb
    _predict double sp, stdp
    assert abs(xb[1] - (`x1')) <= 1e-9 * `s1'
    assert abs(sp[1] - `s1') <= 1e-9 * `s1'
    assert abs(xb[2] - (`x2')) <= 1e-9 * `s2'
    assert abs(sp[2] - `s2') <= 1e-9 * `s2'
    assert abs(xb[8] - (`x8')) <= 1e-9 * `s8'
    assert abs(sp[8] - `s8') <= 1e-9 * `s8'
end

* exact.py: 1 logit -1.3468003089215706 0.60036835795445349 0.037456662359711511 0.4594585853152629 0.57852260560206457 0.50910666276892466
fitchk "logit yb x10 e1-e4, noconstant" -1.3468003089215706 0.60036835795445349 0.037456662359711511 0.4594585853152629 0.57852260560206457 0.50910666276892466
* exact.py: 2 probit -0.5834827232740642 0.24672339766838513 -0.01033778563039867 0.20263571361675873 0.17784879820831293 0.21123062736188581
fitchk "probit yb x10 e1-e4 [fw=fq], noconstant" -0.5834827232740642 0.24672339766838513 -0.01033778563039867 0.20263571361675873 0.17784879820831293 0.21123062736188581
* exact.py: 3 tobit -3.0028389285786049 0.6420126963430476 -0.45988864630711809 0.35266480994028777 -1.4499965572906576 0.41764226810789642
fitchk "tobit yt x10 e1-e4, noconstant ll(-0.3)" -3.0028389285786049 0.6420126963430476 -0.45988864630711809 0.35266480994028777 -1.4499965572906576 0.41764226810789642
* exact.py: 4 logit -1.1286319085861515 0.50612505116534918 0.32839100692044635 0.32051830465756589 -0.27051947060576364 0.3238035355245119
fitchk "logit yb x10 z one, noconstant" -1.1286319085861515 0.50612505116534918 0.32839100692044635 0.32051830465756589 -0.27051947060576364 0.3238035355245119
* exact.py: 5 probit -0.55446460963359836 0.28517531725581844 -0.14680646324506559 0.20394833424205125 -0.14338846380660357 0.22917978426822969
fitchk "probit yb x10 c1 c2, noconstant" -0.55446460963359836 0.28517531725581844 -0.14680646324506559 0.20394833424205125 -0.14338846380660357 0.22917978426822969
* exact.py: 6 ols 1.2494363733853287 0.41908421616900566 2.7939219395241026 0.41880133258540308 1.9930942660653306 0.42660078099268887
fitchk "regress y x10 h1-h50, noconstant" 1.2494363733853287 0.41908421616900566 2.7939219395241026 0.41880133258540308 1.9930942660653306 0.42660078099268887
* exact.py: 7 ols 1.2027166021597716 0.15887945700201068 1.949419302114285 0.13508388722529656 1.9268360145484072 0.14015993186127193
fitchk "regress y x10 e1-e4 [aw=fq], noconstant" 1.2027166021597716 0.15887945700201068 1.949419302114285 0.13508388722529656 1.9268360145484072 0.14015993186127193
* exact.py: 8 logit -0.9376727770936829 0.56921099532830304 -0.016413434516256347 0.4631650421313386 0.30565212450035809 0.49802349888276856
fitchk "logit yb x10 e1-e4 [aw=fq], noconstant" -0.9376727770936829 0.56921099532830304 -0.016413434516256347 0.4631650421313386 0.30565212450035809 0.49802349888276856
