* Likelihood fits without a constant whose columns span it (dummies of every
* level, or a column of ones). tobit and cnreg with a column near the span
* of the others reach the maximum and give every coefficient a finite
* standard error; the model test of logit and probit with an offset is the
* test that every posted coefficient is zero, whatever the location of a
* regressor. Expected values are R's on the same files
* (ml_nocons.files/make_ml_nocons.R writes them); the R line is beside each.

* relnear a b r what: a equals b within r of b's size.
program define relnear
    args a b r what
    if !(abs(`a' - `b') <= `r' * abs(`b')) {
        display "`what': " %20.0g `a' " where " %20.0g `b' " is expected"
        exit 9
    }
end

* -- tobit and cnreg: t35 (t4) lies 3e-5 (1e-4) from the span of x1 and the
* -- dummies, which make up the constant.
* tobfit "fit" ll name b se: the log likelihood, and the coefficient and
* standard error of the near-span column.
program define tobfit
    args fit ll name b se
    quietly `fit'
    relnear e(ll) `ll' 1e-10 "`fit': ll"
    relnear _b[`name'] `b' 1e-5 "`fit': b[`name']"
    relnear _se[`name'] `se' 1e-5 "`fit': se[`name']"
end
insheet using tob400.csv, comma double clear
gen int cen = -(yc == 0)
gen double one = 1
gen double x1s = x1 + 1e6
gen double t35s = t35 + 1e6
gen int fw = 1 + (x1 > 0)
* survreg(Surv(yc, yc > 0, type = "left") ~ 0 + gd1 + gd2 + gd3 + gd4 + x1 + t35, dist = "gaussian")
tobfit "tobit yc gd1 gd2 gd3 gd4 x1 t35, ll(0) noconstant" -469.05704444816274 t35 19969.573561718247 1915.0590099024764
tobfit "cnreg yc gd1 gd2 gd3 gd4 x1 t35, censored(cen) noconstant" -469.05704444816274 t35 19969.573561718247 1915.0590099024764
* the same model with the constant: survreg(S ~ gd2 + gd3 + gd4 + x1 + t35)
tobfit "tobit yc gd2 gd3 gd4 x1 t35, ll(0)" -469.0570444481217 t35 19969.573561796671 1915.0594516291333
tobfit "tobit yc one gd2 gd3 gd4 x1 t35, ll(0) noconstant" -469.0570444481217 t35 19969.573561796671 1915.0594516291333
* survreg(S ~ 0 + gd1 + gd2 + gd3 + gd4 + x1 + t4), and with weights = fw
tobfit "tobit yc gd1 gd2 gd3 gd4 x1 t4, ll(0) noconstant" -469.05704444818247 t4 5990.8720685416783 574.51778321727238
tobfit "tobit yc gd1 gd2 gd3 gd4 x1 t4 [fw=fw], ll(0) noconstant" -770.08087310447274 t4 6125.7554214999 453.91596785897849
* x1 and t35 at 1e6: survreg on x1s - 1e6 and t35s - 1e6 (exact)
tobfit "tobit yc gd1 gd2 gd3 gd4 x1s t35s, ll(0) noconstant" -469.05705153365665 t35s 19969.573154512578 1915.0574123688857
tobfit "tobit yc gd2 gd3 gd4 x1s t35s, ll(0)" -469.05705153365665 t35s 19969.573154512578 1915.0574123688857

* -- four dummies alone make up the constant, one group all uncensored: the
* -- Hessian is not concave at the start, and the step must move each dummy.
insheet using tobspan.csv, comma double clear
gen int cen = -(yt <= -0.3)
* survreg(Surv(yt, yt > -0.3, type = "left") ~ 0 + d1 + d2 + d3 + d4, dist = "gaussian",
*         control = survreg.control(rel.tolerance = 1e-13)): loglik[2], d4 and its se
tobfit "tobit yt d1 d2 d3 d4, ll(-0.3) noconstant" -92.512963503643263 d4 -1.3024040488559805 .27906150700861426
tobfit "cnreg yt d1 d2 d3 d4, censored(cen) noconstant" -92.512963503643263 d4 -1.3024040488559805 .27906150700861426

* -- logit and probit with an offset of mean 2: the Wald test that every
* -- coefficient is zero, the same at any shift of xs.
* waldfit "fit" ll chi2 df
program define waldfit
    args fit ll chi2 df
    quietly `fit'
    relnear e(ll) `ll' 1e-10 "`fit': ll"
    relnear e(chi2) `chi2' 1e-7 "`fit': chi2"
    if e(df_m) != `df' | "`e(chi2type)'" != "Wald" {
        display "`fit': " e(df_m) " `e(chi2type)' where `df' Wald is expected"
        exit 9
    }
end
insheet using off300.csv, comma double clear
gen double x2 = xs + 100
gen double x6 = xs + 1e6
* glm(yp ~ 0 + xs + one + offset(off), binomial(link = "probit")): logLik,
* t(b) %*% solve(V, b) with V the inverse observed information
waldfit "probit yp xs one, noconstant offset(off)" -180.31093614862883 519.26146999982052 2
waldfit "probit yp x6 one, noconstant offset(off)" -180.31093614862883 519.26146999982052 2
* glm(yl ~ 0 + xs + one + offset(off), binomial): logLik, t(b) %*% solve(vcov, b)
waldfit "logit yl xs one, noconstant offset(off)" -184.57065526214592 200.23975461352646 2
waldfit "logit yl x2 one, noconstant offset(off)" -184.57065526214592 200.23975461352646 2
waldfit "logit yl x6 one, noconstant offset(off)" -184.57065526214592 200.23975461352646 2
* the same with the dummies in place of the column of ones
waldfit "probit yp x6 gd1 gd2 gd3 gd4, noconstant offset(off)" -175.02904347887088 518.9963169335125 5
waldfit "logit yl x2 gd1 gd2 gd3 gd4, noconstant offset(off)" -182.08659460631725 201.72761508261442 5
