* Which columns a fit keeps. A column goes only when it lies within the
* tolerance of the span of the columns kept before it, measured on its own
* size: its spread about its mean where the model has a constant or its
* columns make one up, its size about zero where nothing spans the
* constant. Expected values are R's (R 4, glm, lm, survival::survreg) on the
* same files; the R line is given beside each number.
*
* cols40.csv: 40 observations of x, a 0/1 yb, y, a weight w, a three-level
* ym and a censoring flag cl. near400.csv: 400 observations of a (mean 40),
* x2 uniform, x3 orthogonal to the constant, a and x2, y, a 0/1 yb, and s,
* the spread of a + 2*x2.

* relnear a b r what: a equals b within r of b's size.
program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %20.0g `a' " where " %20.0g `b' " is expected"
        exit 9
    }
end

* kept "fit" names: the fit keeps exactly these coefficients.
program define kept
    args fit names
    quietly `fit'
    matrix K_b = e(b)
    local got : colnames K_b
    if "`got'" != "`names'" {
        display "`fit': kept `got' where `names' is expected"
        exit 9
    }
end

insheet using cols40.csv, comma double

* A column of one value without a constant is the constant's column, kept
* as glm keeps it, whether or not its value is exact in binary.
gen double c = 0.1
kept "logit yb x c, noconstant" "x c"
* glm(yb ~ 0 + x + c, binomial): logLik -23.2632989181292, b[x] 1.16530227130744
relnear e(ll) -23.2632989181292 1e-9 "logit x c, c = .1"
relnear _b[x] 1.16530227130744 1e-6 "logit x c: b[x]"
relnear _b[c] 10.0813137691775 1e-6 "logit x c: b[c]"
* glm(yb ~ 0 + c, binomial): logLik -26.4625295263193, b 5.10825623765984
kept "logit yb c, noconstant" "c"
relnear e(ll) -26.4625295263193 1e-9 "logit c alone"
relnear _b[c] 5.10825623765984 1e-6 "logit c alone: b"
* glm(yb ~ 0 + x + c, binomial(link = probit)): logLik -23.3211062055018
kept "probit yb x c, noconstant" "x c"
relnear e(ll) -23.3211062055018 1e-9 "probit x c, c = .1"
* survreg(Surv(y, 1 - cl) ~ 0 + x + c, dist = "gaussian"): logLik
* -45.9398909485159, b[x] .714171455624671, b[c] 20.2527265155327
kept "cnreg y x c, censored(cl) noconstant" "x c _se"
relnear e(ll) -45.9398909485159 1e-9 "cnreg x c"
relnear _b[c] 20.2527265155327 1e-6 "cnreg x c: b[c]"
* mlogit: the column of one value is the constant of each equation
quietly mlogit ym x
scalar ll_cons = e(ll)
kept "mlogit ym x c, noconstant" "x c x c"
relnear e(ll) ll_cons 1e-9 "mlogit x c"
* _qreg: the sum of absolute deviations of the fit with a constant
quietly _qreg y x
scalar adev = r(sum_adev)
quietly _qreg y x c, noconstant
relnear r(sum_adev) adev 1e-9 "_qreg x c"
assert r(df_m) == 1
_rmcoll x c, noconstant
assert "`r(varlist)'" == "x c"
replace c = 0.3
* glm(yb ~ 0 + x + c, binomial(link = probit)) with c = .3: -23.3211062055018
kept "probit yb x c, noconstant" "x c"
relnear e(ll) -23.3211062055018 1e-9 "probit x c, c = .3"
replace c = 123456789.123456789
* glm(yb ~ 0 + x + c, binomial) with c = 123456789.123456789: -23.2632989181292,
* b[c] 8.16586421917725e-09
kept "logit yb x c, noconstant" "x c"
relnear e(ll) -23.2632989181292 1e-9 "logit x c, c = 123456789.123456789"
relnear _b[c] 8.16586421917725e-09 1e-6 "logit x c, c = 123456789.123456789: b[c]"
_rmcoll x c, noconstant
assert "`r(varlist)'" == "x c"
* -32767 under analytic weights: the fit of the constant's model
quietly tobit y x [aw=w], ll(1)
scalar ll_cons = e(ll)
gen double cm = -32767
kept "tobit y x cm [aw=w], ll(1) noconstant" "x cm _se"
relnear e(ll) ll_cons 1e-9 "tobit x cm [aw]"

* A column constant but for one observation is kept as lm keeps it.
gen double c2 = 100
replace c2 = 100 + 1e-12 in 7
* lm(y ~ 0 + x + c2): b .823608048618697 .0173180554067387,
* se .163713046127256 .00144826536177896
kept "regress y x c2, noconstant" "x c2"
relnear _b[x] .823608048618697 1e-7 "regress x c2: b[x]"
relnear _b[c2] .0173180554067387 1e-7 "regress x c2: b[c2]"
relnear _se[x] .163713046127256 1e-7 "regress x c2: se[x]"
relnear _se[c2] .00144826536177896 1e-7 "regress x c2: se[c2]"

* A column far from zero, alone.
drop _all
set obs 12
gen double x = 1e14 + _n
gen double y = 3 + mod(_n, 4)
gen byte yb = mod(_n, 3) == 0
* lm(y ~ 0 + x): b 4.49999999999971e-14, se 3.37099931231602e-15
kept "regress y x, noconstant" "x"
assert e(df_m) == 1
relnear _b[x] 4.49999999999971e-14 1e-9 "regress 1e14 + _n: b"
relnear _se[x] 3.37099931231602e-15 1e-7 "regress 1e14 + _n: se"
* glm(yb ~ 0 + x, binomial): logLik -7.63817001953778
kept "logit yb x, noconstant" "x"
relnear e(ll) -7.63817001953778 1e-9 "logit 1e14 + _n"
* Sums of squares beyond the doubles' range are refused, not dropped.
replace x = 1e160
capture noisily regress y x, noconstant
assert _rc == 1400

* Columns near the others' span: t = a + 2 x2 + eps s x3 lies at relative
* distance eps of its spread from the span of a and x2. The fit with a
* constant, the fit with dummies that span the constant and (where t's
* distance from zero is within the tolerance as well) the fit without a
* constant keep t, as lm and glm do; a likelihood fit reaches its maximum
* with a variance for every coefficient it kept.
drop _all
insheet using near400.csv, comma double
gen int g = 1 + mod(_n, 4)
gen byte gd1 = g == 1
gen byte gd2 = g == 2
gen byte gd3 = g == 3
gen byte gd4 = g == 4

* eps 3e-5. lm(y ~ a + x2 + t): rank 4, rss 153306.664860805;
* lm(y ~ 0 + a + x2 + t): rank 3, rss 153312.878597729;
* lm(y ~ 0 + a + x2 + t + gd1 + gd2 + gd3 + gd4): rank 7, rss 153033.405500156;
* glm(yb ~ a + x2 + t, binomial): logLik -229.901052158386, se[x2] 795.801595453494;
* glm(yb ~ 0 + a + x2 + t + gd1 + ... + gd4, binomial): -229.813921652525,
* se[x2] 800.999447081588
gen double t = a + 2*x2 + 0.00003*s*x3
kept "regress y a x2 t" "a x2 t _cons"
relnear e(rss) 153306.664860805 1e-8 "regress with a constant, 3e-5"
kept "regress y a x2 t, noconstant" "a x2 t"
relnear e(rss) 153312.878597729 1e-8 "regress without a constant, 3e-5"
kept "regress y a x2 t gd1-gd4, noconstant" "a x2 t gd1 gd2 gd3 gd4"
relnear e(rss) 153033.405500156 1e-8 "regress with dummies, 3e-5"
kept "logit yb a x2 t" "a x2 t _cons"
relnear e(ll) -229.901052158386 1e-9 "logit with a constant, 3e-5"
relnear _se[x2] 795.801595453494 1e-4 "logit with a constant, 3e-5: se[x2]"
kept "logit yb a x2 t gd1-gd4, noconstant" "a x2 t gd1 gd2 gd3 gd4"
relnear e(ll) -229.813921652525 1e-9 "logit with dummies, 3e-5"
relnear _se[x2] 800.999447081588 1e-4 "logit with dummies, 3e-5: se[x2]"
_rmcoll a x2 t gd1-gd4, noconstant
assert "`r(varlist)'" == "a x2 t gd1 gd2 gd3 gd4"

* eps 3e-6. lm(y ~ a + x2 + t): rank 4, rss 153306.664859926;
* lm(y ~ 0 + a + x2 + t + gd1 + ... + gd4): rank 7, rss 153033.405501637;
* glm(yb ~ a + x2 + t, binomial): logLik -229.901052158809, se[x2] 7958.38695963041;
* glm(yb ~ 0 + a + x2 + t + gd1 + ... + gd4, binomial): -229.81392165238,
* se[x2] 8010.38254441516.
replace t = a + 2*x2 + 0.000003*s*x3
kept "regress y a x2 t" "a x2 t _cons"
relnear e(rss) 153306.664859926 1e-8 "regress with a constant, 3e-6"
kept "regress y a x2 t gd1-gd4, noconstant" "a x2 t gd1 gd2 gd3 gd4"
relnear e(rss) 153033.405501637 1e-8 "regress with dummies, 3e-6"
kept "logit yb a x2 t" "a x2 t _cons"
relnear e(ll) -229.901052158809 1e-9 "logit with a constant, 3e-6"
relnear _se[x2] 7958.38695963041 1e-2 "logit with a constant, 3e-6: se[x2]"
kept "logit yb a x2 t gd1-gd4, noconstant" "a x2 t gd1 gd2 gd3 gd4"
relnear e(ll) -229.81392165238 1e-9 "logit with dummies, 3e-6"
relnear _se[x2] 8010.38254441516 1e-2 "logit with dummies, 3e-6: se[x2]"
* glm(yb ~ a + x2 + t, binomial(link = probit)): logLik -229.939302465176
kept "probit yb a x2 t" "a x2 t _cons"
relnear e(ll) -229.939302465176 1e-9 "probit with a constant, 3e-6"
_rmcoll a x2 t gd1-gd4, noconstant
assert "`r(varlist)'" == "a x2 t gd1 gd2 gd3 gd4"

* The coefficients and standard errors of a column near the span of the
* others keep their digits. The references are glm's fits on a, x2 and x3,
* which span the same model without the near collinearity, taken to t's
* terms (b~ = T b, V~ = T V T' with t = a + 2 x2 + eps s x3); glm's fit on t
* itself loses some 1e-7 of se[x2] at eps 3e-5. For probit, whose standard
* errors here are those of the observed Hessian, the coefficients.
* nearfit "fit" eps b[x2] se[x2] se[t]
program define nearfit
    args fit eps bx2 sex2 set
    quietly replace t = a + 2*x2 + `eps'*s*x3
    quietly `fit'
    relnear _b[x2] `bx2' 1e-7 "`fit', `eps': b[x2]"
    relnear _se[x2] `sex2' 1e-7 "`fit', `eps': se[x2]"
    relnear _se[t] `set' 1e-7 "`fit', `eps': se[t]"
end
* nearb "fit" eps b[x2]
program define nearb
    args fit eps bx2
    quietly replace t = a + 2*x2 + `eps'*s*x3
    quietly `fit'
    relnear _b[x2] `bx2' 1e-7 "`fit', `eps': b[x2]"
end
* glm(yb ~ a + x2 + x3, binomial) in t's terms:
*   3e-5: b[x2] -2742.10357875268, se[x2] 795.801650288408, se[t] 397.9214115496
*   1e-5: b[x2] -8231.84485918333, se[x2] 2387.48722316965, se[t] 1193.7642346488
*   3e-6: b[x2] -27445.9393406906, se[x2] 7958.38695920425, se[t] 3979.214115496
nearfit "logit yb a x2 t" 0.00003 -2742.10357875268 795.801650288408 397.9214115496
nearfit "logit yb a x2 t" 0.00001 -8231.84485918333 2387.48722316965 1193.7642346488
nearfit "logit yb a x2 t" 0.000003 -27445.9393406906 7958.38695920425 3979.214115496
* glm(yb ~ 0 + a + x2 + x3 + gd1 + gd2 + gd3 + gd4, binomial) in t's terms:
*   3e-5: b[x2] -2735.93217764025, se[x2] 800.999518419388, se[t] 400.521284822321
*   1e-5: b[x2] -8213.31956264012, se[x2] 2403.08458373289, se[t] 1201.56385446696
*   3e-6: b[x2] -27384.1754101396, se[x2] 8010.38254535511, se[t] 4005.21284822321
nearfit "logit yb a x2 t gd1-gd4, noconstant" 0.00003 -2735.93217764025 800.999518419388 400.521284822321
nearfit "logit yb a x2 t gd1-gd4, noconstant" 0.00001 -8213.31956264012 2403.08458373289 1201.56385446696
nearfit "logit yb a x2 t gd1-gd4, noconstant" 0.000003 -27384.1754101396 8010.38254535511 4005.21284822321
* glm(yb ~ a + x2 + x3, binomial(link = probit)) in t's terms: b[x2]
*   -1647.68221790291 (3e-5), -4946.3852987856 (1e-5), -16491.846081875 (3e-6);
* with gd1-gd4 and no constant: -1639.39310507716, -4921.50757736611,
*   -16408.9082303774
nearb "probit yb a x2 t" 0.00003 -1647.68221790291
nearb "probit yb a x2 t" 0.00001 -4946.3852987856
nearb "probit yb a x2 t" 0.000003 -16491.846081875
nearb "probit yb a x2 t gd1-gd4, noconstant" 0.00003 -1639.39310507716
nearb "probit yb a x2 t gd1-gd4, noconstant" 0.00001 -4921.50757736611
nearb "probit yb a x2 t gd1-gd4, noconstant" 0.000003 -16408.9082303774

* cox with strata: a covariate that does not vary within any stratum is the
* strata's baseline hazards over again, and goes with its note in either
* order. survival's kidney (id, time, status, age, sex), sex constant
* within every id: coxph(Surv(time, status) ~ sex + age + strata(id)) gives
* sex NA, age -.510825623739935 se .730296743337883, loglik -17.0760079747829.
drop _all
insheet using kidney.csv, comma double
kept "cox time sex age, dead(status) strata(id) efron" "age"
assert e(df_m) == 1
relnear _b[age] -.510825623739935 1e-7 "cox sex age: b[age]"
relnear _se[age] .730296743337883 1e-7 "cox sex age: se[age]"
relnear e(ll) -17.0760079747829 1e-9 "cox sex age: ll"
kept "cox time age sex, dead(status) strata(id) efron" "age"
relnear _se[age] .730296743337883 1e-7 "cox age sex: se[age]"

* mlogit: an outcome one regressor sets apart from all the others has no
* finite maximum. R's iris (pl petal length, sp species 1 to 3): setosa's
* petal lengths (1 to 1.9) lie below every other species' (3 and up). The
* fit is refused as logit refuses a perfect predictor, with either base.
drop _all
insheet using iris.csv, comma double
capture noisily mlogit sp pl, basecategory(2)
assert _rc == 2000
capture noisily mlogit sp pl
assert _rc == 2000
gen byte setosa = sp == 1
capture noisily logit setosa pl
assert _rc == 2000
* Without setosa the fit is an ordinary one.
quietly mlogit sp pl if sp > 1
assert e(N) == 100 & _se[pl] > 0
