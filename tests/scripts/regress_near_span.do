* regress where a kept regressor lies near the span of another: x2 4e-6 of
* its length from x1's span (design A) or 1e-5 with both shifted (design B),
* at shifts of 0, 1e6 and 1e10, with [fw] and [aw]. 1/(1-R^2) is near 1e11:
* sums of products in doubles, and an inverse or leverage read from them,
* lose that times the unit roundoff (1e-6 to 1e-4 here). The variance, rss,
* slopes, the leverage and what reads it (stdp, rstandard, the HC2 and HC3
* variances) hold to 1e-8 of the exact values: the fit on the data as
* stored, mpmath at 60 digits (regress_near_span.files/exact_near_span.py,
* which prints the lines below; its header sets out each quantity).
* near design shift weight V11 V22 V12 V33 rss b2 hat5 stdp5 [rstandard5
* HC2_V11 HC3_V22]
program define relnear
    args a b what tol
    if "`tol'" == "" {
        local tol 1e-8
    }
    if !(abs(`a' - `b') <= `tol' * abs(`b')) {
        display "`what': " %21.0g `a' " where " %21.0g `b' " is expected"
        exit 9
    }
end

program define near
    args design shift wt v11 v22 v12 v33 rss b2 hat stdp rstd hc2 hc3
    local tag "`design' at `shift' [`wt']"
    capture drop x1
    capture drop x2
    gen double x1 = `shift' + u
    if "`design'" == "A" {
        gen double x2 = u + 1e-5*v
    }
    else {
        gen double x2 = `shift' + u + 2.5e-5*v
    }
    local we ""
    if "`wt'" != "." {
        local we "[`wt'=w]"
    }
    quietly regress y x1 x2 `we'
    matrix V = e(V)
    relnear el(V,1,1) `v11' "`tag': V[1,1]"
    relnear el(V,2,2) `v22' "`tag': V[2,2]"
    relnear el(V,1,2) `v12' "`tag': V[1,2]"
    relnear el(V,3,3) `v33' "`tag': V[3,3]"
    relnear e(rss) `rss' "`tag': rss"
    relnear _b[x2] `b2' "`tag': b[x2]"
    capture drop h
    capture drop sp
    quietly _predict double h, hat
    quietly _predict double sp, stdp
    relnear h[5] `hat' "`tag': hat"
    relnear sp[5] `stdp' "`tag': stdp"
    if "`wt'" == "aw" {
        exit
    }
    capture drop rs
    quietly _predict double rs, rstandard
    relnear rs[5] `rstd' "`tag': rstandard"
    quietly regress y x1 x2 `we', hc2
    matrix V = e(V)
    relnear el(V,1,1) `hc2' "`tag': HC2 V[1,1]"
    quietly regress y x1 x2 `we', hc3
    matrix V = e(V)
    relnear el(V,2,2) `hc3' "`tag': HC3 V[2,2]"
end

* Without a constant, the dummies d1-d4 making it up (design N): b, V, rss,
* the residuals and the leverage (read in the terms of the fit with a
* constant on the columns, from the pair) hold to 1e-8.
* nearnc shift weight b[x1] b[d1] V11 V22 V33 rss hat5 resid5
program define nearnc
    args shift wt bx1 bd1 v11 v22 v33 rss hat e
    local tag "N at `shift' [`wt']"
    capture drop x1
    capture drop x2
    gen double x1 = `shift' + u
    gen double x2 = u + 1e-5*v
    local we ""
    if "`wt'" != "." {
        local we "[`wt'=w]"
    }
    quietly regress y x1 x2 d1 d2 d3 d4 `we', noconstant
    matrix V = e(V)
    relnear _b[x1] `bx1' "`tag': b[x1]"
    relnear _b[d1] `bd1' "`tag': b[d1]"
    relnear el(V,1,1) `v11' "`tag': V[1,1]"
    relnear el(V,2,2) `v22' "`tag': V[2,2]"
    relnear el(V,3,3) `v33' "`tag': V[3,3]"
    relnear e(rss) `rss' "`tag': rss"
    capture drop h
    quietly _predict double h, hat
    relnear h[5] `hat' "`tag': hat"
    capture drop r
    quietly _predict double r, resid
    relnear r[5] `e' "`tag': resid"
end

set obs 40
gen double u = mod(_n*7, 11)/4 - 1.2
gen double v = mod(_n*3, 7)/7 - .4
gen double y = mod(_n*5, 13)/6 + .5*u
gen double w = 1 + mod(_n, 3)
gen g = 1 + mod(_n, 4)
gen byte d1 = g == 1
gen byte d2 = g == 2
gen byte d3 = g == 3
gen byte d4 = g == 4
near A 0 . 1253799560.8587679 1253799684.6319663 -1253799622.7370318 0.010409500651829043 14.946390446845704 -14422.714882994444 0.078333002550654626 0.17788514674452199 1.6877678508602886 1173541876.4633968 1281335227.6125884
near A 1e6 . 1253799560.8587679 1253799684.6319663 -1253799622.7370318 1.2537995608578609e+21 14.946390446845704 -14422.714882994444 0.078333002550654626 0.17788514674452199 1.6877678508602886 1173541876.4633968 1281335227.6125884
near A 1e10 . 1253799560.8587679 1253799684.6319663 -1253799622.7370318 1.2537995608587676e+29 14.946390446845704 -14422.714882994444 0.078333002550654626 0.17788514674452199 1.6877678508602886 1173541876.4633968 1281335227.6125884
near A 1e10 fw 583864933.72955161 583865227.32211555 -583865080.52171555 5.8386493372955149e+28 29.593859639162111 -9330.4975788407159 0.038592240534699539 0.12178826365014788 1.7598371769902999 558733177.84979664 583008148.91338243
near A 1e10 aw 1215070267.491229 1215070878.4811594 -1215070572.9776242 1.2150702674912288e+29 14.796929819581056 -9330.4975788407159 0.077184481069399078 0.1756911717347571
near B 1e10 . 219828830.86976229 219828888.59300208 -219828859.72303415 1669606643679620600.0 14.96845851267257 -4942.264183454416 0.076327016887753307 0.17572227670930781 1.6995104973185012 203147462.05671765 222393934.62917772
near B 1e6 fw 93418403.349057711 93418520.781578565 -93418462.061200101 8236075354.6225701 29.593858973690046 -3732.2224294881572 0.038592274376537525 0.12178831567936076 1.759836900174663 89397412.812670019 93281599.245080522

* The same fit as hascons, the regressors making up the constant it was
* offered, and without a constant: every prediction at observation 5 holds
* to 1e-9 at any shift of x1 (the posted coefficients carry the shift).
* nearpred shift resid xb stdp hat rstandard
program define nearpred
    args shift e xb stdp hat rstd
    capture drop x1
    capture drop x2
    gen double x1 = `shift' + u
    gen double x2 = u + 1e-5*v
    local i 0
    while `i' < 2 {
        local form = cond(`i' == 0, "hascons", "noconstant")
        local tag "`form' at `shift'"
        quietly regress y x1 x2 d1 d2 d3 d4, `form'
        capture drop p_e
        capture drop p_xb
        capture drop p_sp
        capture drop p_h
        capture drop p_rs
        quietly _predict double p_e, resid
        quietly _predict double p_xb, xb
        quietly _predict double p_sp, stdp
        quietly _predict double p_h, hat
        quietly _predict double p_rs, rstandard
        relnear p_e[5] `e' "`tag': resid" 1e-9
        relnear p_xb[5] `xb' "`tag': xb" 1e-9
        relnear p_sp[5] `stdp' "`tag': stdp" 1e-9
        relnear p_h[5] `hat' "`tag': hat" 1e-9
        relnear p_rs[5] `rstd' "`tag': rstandard" 1e-9
        local i = `i' + 1
    }
end

nearnc 1e10 . 14736.216424571233 -147362164245711.33 1355152263.3988231 1355152356.1683415 1.3551522633988228e+29 14.723955726872038 0.15882442282013668 1.1514440334660412
nearnc 1e6 fw 6683.123742363465 -6683123741.4374695 601993397.97911695 601993746.87270252 6.0199339797822649e+20 29.000149945533039 0.083236763468529378 1.1799968798390283
nearnc 0 aw 6683.123742363465 0.92599585508507985 1310220925.0133722 1310221684.3699996 0.043506047590759395 14.500074972766519 0.16647352693705876 1.1799968798390283

* The constant's robust variances after the fit with a constant (HC1,
* HC2, HC3): the sandwich reads the fit's inverse as a pair and holds to
* 1e-8 of the exact ones (exact_near_span.py, nearcons).
* nearcons design shift weight HC1 HC2 HC3
program define nearcons
    args design shift wt hc1 hc2 hc3
    capture drop x1
    capture drop x2
    gen double x1 = `shift' + u
    if "`design'" == "A" {
        gen double x2 = u + 1e-5*v
    }
    else {
        gen double x2 = `shift' + u + 2.5e-5*v
    }
    local we ""
    if "`wt'" != "." {
        local we "[`wt'=w]"
    }
    local tag "`design' at `shift' [`wt']"
    quietly regress y x1 x2 `we', robust
    matrix V = e(V)
    relnear el(V,3,3) `hc1' "`tag': HC1 V[_cons,_cons]"
    quietly regress y x1 x2 `we', hc2
    matrix V = e(V)
    relnear el(V,3,3) `hc2' "`tag': HC2 V[_cons,_cons]"
    quietly regress y x1 x2 `we', hc3
    matrix V = e(V)
    relnear el(V,3,3) `hc3' "`tag': HC3 V[_cons,_cons]"
end

nearcons A 0 . 0.010204315788908361 0.010145656984557954 0.010914267031096828
nearcons A 1e6 . 1.1627018301619873e+21 1.1735418764624867e+21 1.2813342251006692e+21
nearcons B 1e10 . 1374705241784090500.0 1390607974753078600.0 1521822483053651300.0
nearcons B 1e6 fw 6459270779.7618927 6492314144.7400843 6780886125.0652459

* The same fit without a constant with HC2 and HC3: the scores divide by
* 1 - h, h read from the pair, and the slopes' robust variances hold to 1e-8.
* nearnchc shift HC2_V11 HC3_V22
program define nearnchc
    args shift hc2 hc3
    capture drop x1
    capture drop x2
    gen double x1 = `shift' + u
    gen double x2 = u + 1e-5*v
    quietly regress y x1 x2 d1 d2 d3 d4, noconstant hc2
    matrix V = e(V)
    relnear el(V,1,1) `hc2' "N at `shift': HC2 V[1,1]"
    quietly regress y x1 x2 d1 d2 d3 d4, noconstant hc3
    matrix V = e(V)
    relnear el(V,2,2) `hc3' "N at `shift': HC3 V[2,2]"
end

nearnchc 0 1314493337.9171226 1574636965.3784165
nearnchc 1e10 1314493337.9171226 1574636965.3784165

nearpred 0 1.1514440334660412 0.49855596653395873 0.26225962495373445 0.15882442282013668 1.9077730670927633
nearpred 1e6 1.1514440334660412 0.49855596653395873 0.26225962495373445 0.15882442282013668 1.9077730670927633
nearpred 1e10 1.1514440334660412 0.49855596653395873 0.26225962495373445 0.15882442282013668 1.9077730670927633

* _robust on results posted from the fit's inverse, (X'X)^-1 = e(V)/mse, at
* shift 0 (design A): the HC0 sandwich keeps its digits where the posted
* double inverse does. exact_near_span.py: inv (sum e^2 x x') inv, the
* slopes' variances.
quietly replace x1 = u
quietly replace x2 = u + 1e-5*v
quietly regress y x1 x2
quietly _predict double e, resid
matrix b = e(b)
matrix V = e(V) / (e(rmse)^2)
estimates post b V
quietly _robust e, minus(0)
matrix V = e(V)
relnear el(V,1,1) 1075499192.9006723 "_robust HC0 V[1,1]"
relnear el(V,2,2) 1075500067.8077859 "_robust HC0 V[2,2]"

* Without a constant where the columns do not make it up: x2 = 10 x1 +
* 1e-5 v lies about 3e-7 of its length from x1's span, x3 = s + z, at
* s = 0 and 1e6, with [fw] and [aw]. 1/(1-R^2) about zero is near 1e13.
* b, V, rss, F, xb, the leverage and stdp at observation 5 hold to 1e-9 of
* the exact values (exact_nocons_near.py, Fraction on the stored doubles).
* nearfree shift weight b[x1] b[x2] V11 V12 V33 rss F xb5 hat5 stdp5
program define nearfree
    args shift wt b1 b2 v11 v12 v33 rss f xb hat stdp
    local tag "free at `shift' [`wt']"
    capture drop x1
    capture drop x2
    capture drop x3
    gen double x1 = u + .3
    gen double x2 = 10*x1 + 1e-5*v
    gen double x3 = `shift' + z
    local we ""
    if "`wt'" != "." {
        local we "[`wt'=w]"
    }
    quietly regress y x1 x2 x3 `we', noconstant
    matrix V = e(V)
    relnear _b[x1] `b1' "`tag': b[x1]" 1e-9
    relnear _b[x2] `b2' "`tag': b[x2]" 1e-9
    relnear el(V,1,1) `v11' "`tag': V[1,1]" 1e-9
    relnear el(V,1,2) `v12' "`tag': V[1,2]" 1e-9
    relnear el(V,3,3) `v33' "`tag': V[3,3]" 1e-9
    relnear e(rss) `rss' "`tag': rss" 1e-9
    relnear e(F) `f' "`tag': F" 1e-9
    capture drop p_xb
    capture drop p_h
    capture drop p_sp
    quietly _predict double p_xb, xb
    quietly _predict double p_h, hat
    quietly _predict double p_sp, stdp
    relnear p_xb[5] `xb' "`tag': xb" 1e-9
    relnear p_h[5] `hat' "`tag': hat" 1e-9
    relnear p_sp[5] `stdp' "`tag': stdp" 1e-9
end

gen double z = mod(_n*5, 17)/8 - 1
nearfree 0 . -128927.47695739342 12892.848349147615 333809901909.62816 -33380989425.91988 0.075657148408335836 35.908320638973784 10.621610832886721 -0.4357666717056395 0.026438457474896722 0.16018237985635309
nearfree 0 fw -230141.02571931981 23014.204569410016 157784080485.03094 -15778407932.194946 0.037769800189557928 71.89285797274952 21.226709638813633 -0.46716929532666773 0.013784239463920122 0.11344592911036519
nearfree 0 aw -230141.02571931981 23014.204569410016 328361464793.17249 -32836146237.270563 0.078602016610701635 35.94642898637476 10.199847488780577 -0.46716929532666773 0.027568478927840244 0.16365655947927663
nearfree 1e6 . 144228.29556174112 -14422.771001230488 125379975323.9261 -12537997594.286297 1.2860856344372883e-14 14.946390637502234 42.81533201080482 0.62016656515349169 0.07833301273116276 0.17788515943845088
nearfree 1e6 fw 93306.163818309531 -9330.5540830878801 58386521376.787255 -5838652284.4784878 5.8901398107447276e-15 29.59385889498611 88.252199222221159 0.5802515159229869 0.038592247609640525 0.12178827328233115
nearfree 1e6 aw 93306.163818309531 -9330.5540830878801 121507085027.36807 -12150708808.239015 1.2257858525063352e-14 14.796929447493055 42.406900924963414 0.5802515159229869 0.07718449521928105 0.17569118563009902

* test on the slopes of the same fits: the statistic is read from the sums
* the fit kept, not from V, whose double inverse along x1 and x2 holds some
* 1e-4 of them (exact_nocons_near.py's neartest lines).
* neartest shift weight F(x1 x2) F(x1 = x2)
program define neartest
    args shift wt f12 feq
    local tag "test at `shift' [`wt']"
    capture drop x3
    gen double x3 = `shift' + z
    local we ""
    if "`wt'" != "." {
        local we "[`wt'=w]"
    }
    quietly regress y x1 x2 x3 `we', noconstant
    quietly test x1 x2
    relnear r(F) `f12' "`tag': F(x1 x2)" 1e-9
    quietly test x1 = x2
    relnear r(F) `feq' "`tag': F(x1 = x2)" 1e-9
end

neartest 0 . 15.911189965061121 0.049795760650923406
neartest 0 fw 31.387025907914978 0.33567983732556602
neartest 1e6 aw 11.494507352942985 0.071650386443739031

* Without a constant where the dummies make it up and x1 = s + 8u lies at
* s = 1e15 (its stored mean half a unit in the last place, 0.06, from the
* true one) or 1e12: the HC1 variances of the slopes and d1 and their
* covariance, HC3's V[1,1] (not with [aw]), and xb and the leverage at
* observation 5 hold to 1e-9 of the exact ones (exact_nocons_near.py).
* The constant's combination of the dummies comes from sums, a share a
* unit in its last place from 1: times 1e15 it must not reach them.
* nearhc15 shift weight V11 V22 V33 V13 HC3_V11 xb5 hat5
program define nearhc15
    args shift wt v11 v22 v33 v13 hc3 xb hat
    local tag "at `shift' [`wt']"
    capture drop x1
    capture drop x2
    gen double x1 = `shift' + 8*u
    gen double x2 = v
    local we ""
    if "`wt'" != "." {
        local we "[`wt'=w]"
    }
    quietly regress y x1 x2 d1 d2 d3 d4 `we', noconstant robust
    matrix V = e(V)
    relnear el(V,1,1) `v11' "`tag': HC1 V[1,1]" 1e-9
    relnear el(V,2,2) `v22' "`tag': HC1 V[2,2]" 1e-9
    relnear el(V,3,3) `v33' "`tag': HC1 V[3,3]" 1e-9
    relnear el(V,1,3) `v13' "`tag': HC1 V[1,3]" 1e-9
    if "`wt'" != "aw" {
        quietly regress y x1 x2 d1 d2 d3 d4 `we', noconstant hc3
        matrix V = e(V)
        relnear el(V,1,1) `hc3' "`tag': HC3 V[1,1]" 1e-9
    }
    quietly regress y x1 x2 d1 d2 d3 d4 `we', noconstant
    capture drop p_xb
    capture drop p_h
    quietly _predict double p_xb, xb
    quietly _predict double p_h, hat
    relnear p_xb[5] `xb' "`tag': xb" 1e-9
    relnear p_h[5] `hat' "`tag': hat" 1e-9
end

nearhc15 1e15 . 0.00027569117647239748 0.12923349685914756 2.756911764723983e+26 -275691176472.39789 0.00033781527383562689 0.49855596653771605 0.15882442282051687
nearhc15 1e15 fw 0.00014587130470756201 0.059774883070334321 1.4587130470756229e+26 -145871304707.56215 0.00016169377895500015 0.47000312016407464 0.083236763468811756
nearhc15 1e15 aw 0.00033230110162711612 0.15544310618668839 3.323011016271172e+26 -332301101627.11666 0.00040892543140400486 0.47000312016407464 0.16647352693762351
nearhc15 1e12 . 0.00027569117647239748 0.12923349685914756 2.7569117647323409e+20 -275691176.47281579 0.00033781527383562689 0.49855596653771605 0.15882442282051687
