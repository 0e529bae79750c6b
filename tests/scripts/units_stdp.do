* The standard error of the prediction after a likelihood fit does not
* depend on a regressor's location, plain or robust: the mean of stdp with
* x1 and with x1 plus a large constant agree to 1e-6. And equal sampling
* weights of any size give the unweighted standard errors.

* The data of the units tables: 5,000 incomes (set seed 3,
* x1 = 40 + 10 N(0,1), x2 uniform, inc = 30000 + 500 x1 + 8000 x2
* + 9000 N(0,1)), a binary outcome, a censored one and survival times.
set memory 64m
set obs 5000
set seed 3
gen double x1 = 40 + 10*invnorm(uniform())
gen double x2 = uniform()
gen double inc = 30000 + 500*x1 + 8000*x2 + 9000*invnorm(uniform())
gen byte yb = inc > 52000
gen double yc = max(0, (inc - 45000)/1000)
gen double S7 = x1 + 1e7
gen double S8 = x1 + 1e8

* -- stdp after fits about their regressors' means --
stdprow "logit yb x1 x2" "logit yb S7 x2"
stdprow "logit yb x1 x2" "logit yb S8 x2"
stdprow "probit yb x1 x2" "probit yb S8 x2"
stdprow "logit yb x1 x2, robust" "logit yb S7 x2, robust"
stdprow "logit yb x1 x2, robust" "logit yb S8 x2, robust"
stdprow "probit yb x1 x2, robust" "probit yb S7 x2, robust"
stdprow "probit yb x1 x2, robust" "probit yb S8 x2, robust"
stdprow "logit yb x1 x2, cluster(x2)" "logit yb S8 x2, cluster(x2)"
stdprow "tobit yc x1 x2, ll(0)" "tobit yc S8 x2, ll(0)"

* -- equal sampling weights of any size --
* cox's sandwich squares its weighted score residuals: weights of 1e300
* give the robust unweighted fit, and unequal ones scaled by 1e300 the
* fit on the unscaled ones.
gen double T = -ln(uniform()) * exp(-0.03*(x1 - 40) - 0.8*x2)
gen double big = 1e300
gen double w = 0.5 + x2
gen double wbig = w*1e300
* seclose "fit" "same fit in other weights": equal standard errors.
program define seclose
    args base changed
    quietly `base'
    matrix U_V0 = e(V)
    quietly `changed'
    matrix U_V1 = e(V)
    local i = 1
    while `i' <= 2 {
        scalar U_si = sqrt(el(U_V0,`i',`i'))
        near sqrt(el(U_V1,`i',`i')) U_si U_si "`changed': se[`i']"
        local i = `i' + 1
    }
end
seclose "cox T x1 x2, robust" "cox T x1 x2 [pw=big]"
seclose "cox T x1 x2 [pw=w]" "cox T x1 x2 [pw=wbig]"
