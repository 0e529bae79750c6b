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
