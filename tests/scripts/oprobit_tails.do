* oprobit with an offset far from the cut points: the probabilities of the
* extreme categories lie far in the tails of the normal, and the fit reaches
* the maximum a likelihood of upper tails gives. Data: Affairs of R's AER
* package (601 marriages, rating 1-5, years married .125-15), written by
*   library(AER); data(Affairs)
*   write.csv(Affairs[, c("rating", "age", "religiousness", "education",
*             "yearsmarried")], "affairs.csv", row.names=FALSE, quote=FALSE)
* with the header then shortened to rating,age,relig,educ,yrsmar.
* The reference fit, in R 4 with the probabilities of the upper tails:
*   X <- as.matrix(d[, c("age", "religiousness", "education")])
*   ll <- function(th) { xb <- drop(X %*% th[1:3]) + d$yearsmarried
*     cc <- c(-Inf, th[4:7], Inf); u <- cc[d$rating + 1] - xb; l <- cc[d$rating] - xb
*     sum(log(ifelse(l > 0, pnorm(l, lower.tail=FALSE) - pnorm(u, lower.tail=FALSE),
*                    pnorm(u) - pnorm(l)))) }
*   optim(c(0, 0, 0, -8, -7, -6, -5), function(t) -ll(t), method="BFGS"), then
*   Nelder-Mead, then BFGS with the analytic gradient (reltol 1e-18):
*   ll -4041.0702206755, b -0.492194992429 -0.212420606217 0.228130259562,
*   cuts -6.896843484178 -5.987446799263 -5.551206675372 -4.838699643281
program define near
    * near value reference tolerance: absolute difference
    assert abs(`1' - (`2')) < `3'
end
program define pref
    * pref shift sign: the reference fit with the offset moved by shift
    * and, with sign -1, outcome and offset mirrored
    args shift sign
    near e(ll) -4041.0702206755 1e-6
    near `sign'*_b[age] -0.492194992429 1e-5
    near `sign'*_b[relig] -0.212420606217 1e-5
    near `sign'*_b[educ] 0.228130259562 1e-5
    tokenize -6.896843484178 -5.987446799263 -5.551206675372 -4.838699643281
    local j 1
    while `j' <= 4 {
        local k = cond(`sign' == 1, `j', 5 - `j')
        near `sign'*(_b[_cut`k']-`sign'*`shift') ``j'' 1e-5
        local j = `j' + 1
    }
end
insheet using affairs.csv, comma double
oprobit rating age relig educ, offset(yrsmar)
assert e(N) == 601 & e(k_cat) == 5
pref 0 1
gen double o10 = yrsmar + 10
quietly oprobit rating age relig educ, offset(o10)
pref 10 1
gen double o40 = yrsmar + 40
quietly oprobit rating age relig educ, offset(o40)
pref 40 1
* mirrored: the outcome reversed and the offset negated turn every
* coefficient and cut point about 0
gen r2 = 6 - rating
gen double m = -yrsmar
quietly oprobit r2 age relig educ, offset(m)
pref 0 -1
* the scores at the maximum sum to 0 and are all defined
quietly oprobit rating age relig educ, offset(yrsmar) score(sx s1 s2 s3 s4)
tokenize sx s1 s2 s3 s4
local j 1
while `j' <= 5 {
    quietly summarize ``j''
    assert r(N) == 601
    near r(sum) 0 1e-4
    local j = `j' + 1
}
* ologit of the same model, as R's MASS::polr gives it:
*   polr(factor(rating) ~ age + religiousness + education + offset(yearsmarried),
*        data=d, method="logistic", control=list(reltol=1e-14, maxit=1000))
*   logLik -1628.07083997; coef -0.5517080295 -0.1232497348 0.2830136988;
*   zeta -10.764060111 -8.346367346 -7.097998284 -5.321167839
quietly ologit rating age relig educ, offset(yrsmar)
near e(ll) -1628.07083997 1e-6
near _b[age] -0.5517080295 1e-5
near _b[relig] -0.1232497348 1e-5
near _b[educ] 0.2830136988 1e-5
near _b[_cut1] -10.764060111 1e-4
near _b[_cut4] -5.321167839 1e-4

* Offsets that put the index 20 to 60 from the cut points: the probabilities
* underflow along the way and at the maximum, and are taken from the
* logarithms of their tails. The reference, in R 4, maximises the same
* likelihood with log tails:
*   lp <- function(lo, hi) ifelse(lo > 0,
*     pnorm(lo, lower.tail=FALSE, log.p=TRUE) + log(-expm1(pnorm(hi, lower.tail=FALSE,
*       log.p=TRUE) - pnorm(lo, lower.tail=FALSE, log.p=TRUE))),
*     pnorm(hi, log.p=TRUE) + log(-expm1(pnorm(lo, log.p=TRUE) - pnorm(hi, log.p=TRUE))))
*   nll <- function(p) { cc <- c(-Inf, p[3:6], Inf); if (any(diff(cc) <= 0)) return(1e300)
*     xb <- p[1]*d$religiousness + p[2]*d$education + off
*     -sum(lp(cc[d$rating] - xb, cc[d$rating + 1] - xb)) }
*   optim BFGS from c(0, 0, qnorm(cumsum(table(d$rating))/601)[1:4] + mean(off)),
*   then Nelder-Mead, then BFGS (reltol 1e-16); se from optimHess.
* off = age: ll -21502.0282936362, b -1.2207103 -.42401749,
*   cuts 19.939062 20.358251 20.571662 20.993105, se(relig) .0383642
* off = 3*yearsmarried: ll -70265.3720343954, b -2.8533458 -.18653185
quietly oprobit rating relig educ, offset(age)
near e(ll) -21502.0282936362 1e-6
near _b[relig] -1.2207103 1e-6
near _b[educ] -.42401749 1e-6
near _b[_cut1] 19.939062 1e-5
near _b[_cut4] 20.993105 1e-5
near _se[relig] .0383642 1e-6
gen double o3 = 3*yrsmar
quietly oprobit rating relig educ, offset(o3)
near e(ll) -70265.3720343954 1e-6
near _b[relig] -2.8533458 1e-6
near _b[educ] -.18653185 1e-6

* Both links on 40 made observations, offset 15 times a normal draw, made by
*   set.seed(119); n <- 40; x <- round(rnorm(n), 3); z <- round(rnorm(n), 3)
*   y <- cut(x + rnorm(n), c(-Inf, -.5, .5, Inf), labels=FALSE); off <- 15*z
* and fitted as above (plogis for the logit), from c(0, -.5, .5):
*   oprobit: ll -3300.6021611114, b 10.972395, cuts 3.7586535 4.0765325
*   ologit:  ll -283.3947329811, b 11.104583, cuts 3.5421905 6.0357678,
*            se 1.7475 1.05641 .926311
insheet using otail.csv, clear double
quietly oprobit y x, offset(off)
near e(ll) -3300.6021611114 1e-6
near _b[x] 10.972395 1e-5
near _b[_cut1] 3.7586535 1e-5
near _b[_cut2] 4.0765325 1e-5
quietly ologit y x, offset(off)
near e(ll) -283.3947329811 1e-6
near _b[x] 11.104583 1e-5
near _b[_cut2] 6.0357678 1e-5
near _se[x] 1.7475 1e-4
