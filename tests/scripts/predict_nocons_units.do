* Predictions after logit, probit and tobit without a constant where the
* dummies d1 d2 d3 make it up and x10 = xs + 1e10: the dummies take up
* x10's shift in the fit's own terms, and _predict's xb and stdp keep the
* digits of the exact fit on the same stored doubles, with and without
* frequency weights. The combination of the dummies that makes up the
* constant comes from sums and is 1 only to a dozen units in its last
* place; each row of the fit's data must still read it as the constant.
* Exact values: predict_nocons_units.files/exact.py (mpmath at 40 digits,
* Newton to convergence; tobit in the terms b/sigma, 1/sigma, its V for b
* by the delta rule), each line below the one printed for that fit:
* xb and stdp at observations 1, 4 and 5 (d1, d3 and d2 set).
insheet using pnu.csv, comma double clear
gen double x10 = xs + 1e10
gen double yt = cond(yb, xs + 0.5, -0.3)
gen int fq = 1 + mod(_n, 3)

* fitchk "model and weight" "options" xb1 sp1 xb4 sp4 xb5 sp5: xb within
* 1e-8 of the exact stdp of the exact value, stdp within 1e-8 relative.
program define fitchk
    args model opts x1 s1 x4 s4 x5 s5
    quietly `model', noconstant `opts'
    capture drop xb sp
    _predict double xb, xb
    _predict double sp, stdp
    assert abs(xb[1] - (`x1')) <= 1e-8 * `s1'
    assert abs(sp[1] - `s1') <= 1e-8 * `s1'
    assert abs(xb[4] - (`x4')) <= 1e-8 * `s4'
    assert abs(sp[4] - `s4') <= 1e-8 * `s4'
    assert abs(xb[5] - (`x5')) <= 1e-8 * `s5'
    assert abs(sp[5] - `s5') <= 1e-8 * `s5'
end

* exact.py: logit  0.23172626011095636 0.27588870330529558 -0.28008534342819208 0.27187682422533382 0.71800798264489742 0.28559779196867279
fitchk "logit yb x10 d1 d2 d3" "" 0.23172626011095636 0.27588870330529558 -0.28008534342819208 0.27187682422533382 0.71800798264489742 0.28559779196867279
* exact.py: logit fw -0.050040103691527036 0.19002773499459132 -0.30904150114135521 0.20194590155390147 0.69073979005543174 0.19548452432342762
fitchk "logit yb x10 d1 d2 d3 [fw=fq]" "" -0.050040103691527036 0.19002773499459132 -0.30904150114135521 0.20194590155390147 0.69073979005543174 0.19548452432342762
* exact.py: probit  0.14967138904356795 0.16605249655931437 -0.15662554890008072 0.16468595236567808 0.4240122526181509 0.16984920916495996
fitchk "probit yb x10 d1 d2 d3" "" 0.14967138904356795 0.16605249655931437 -0.15662554890008072 0.16468595236567808 0.4240122526181509 0.16984920916495996
* exact.py: probit fw -0.01720286444635299 0.11548651769068387 -0.17073363849071038 0.1220480129444644 0.40119899962674734 0.11539441538201834
fitchk "probit yb x10 d1 d2 d3 [fw=fq]" "" -0.01720286444635299 0.11548651769068387 -0.17073363849071038 0.1220480129444644 0.40119899962674734 0.11539441538201834
* exact.py: tobit  -0.82339922365174127 0.13870149737033593 -0.52765219204594082 0.12816526164876994 0.38378160169925743 0.10942562813759597
fitchk "tobit yt x10 d1 d2 d3" "ll(-0.3)" -0.82339922365174127 0.13870149737033593 -0.52765219204594082 0.12816526164876994 0.38378160169925743 0.10942562813759597
* exact.py: tobit fw -0.88778530055324342 0.10202491203622736 -0.54747945198086611 0.097672934884633723 0.34643053713961557 0.077976313901961478
fitchk "tobit yt x10 d1 d2 d3 [fw=fq]" "ll(-0.3)" -0.88778530055324342 0.10202491203622736 -0.54747945198086611 0.097672934884633723 0.34643053713961557 0.077976313901961478
