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
