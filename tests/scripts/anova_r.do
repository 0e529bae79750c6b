* anova: sums of squares, tests and epsilons against values computed in R
* (R 4.x; the lines that made each value stand beside it).
program define near
    args got want
    assert abs(`got' - (`want')) <= 1e-7 * max(1, abs(`want'))
end

* Unbalanced two-way design with interaction: partial sums of squares are
* the Type III sums of drop1 with sum-to-zero contrasts.
*   d <- data.frame(y=c(3,5,4,8,7,9,6,2,1,4,3,5), a=factor(c(1,1,1,1,2,2,2,3,3,3,3,3)),
*                   b=factor(c(1,1,2,2,1,1,2,1,1,2,2,2)))
*   options(contrasts=c("contr.sum","contr.poly")); m <- lm(y ~ a*b, d)
*   drop1(m, . ~ ., test="F")   # Sum of Sq 32.3604651163 1.875 9.47674418605
*                               # F 6.69526864475 0.775862068966 1.96070569366
*   anova(m)                    # Residuals 14.5 on 6 df
quietly input y a b
3 1 1
5 1 1
4 1 2
8 1 2
7 2 1
9 2 1
6 2 2
2 3 1
1 3 1
4 3 2
3 3 2
5 3 2
end
quietly anova y a b a*b
near e(rss) 14.5
assert e(df_r) == 6 & e(N) == 12
quietly test a
near r(ss) 32.3604651163
near r(F) 6.69526864475
assert r(df) == 2 & r(df_r) == 6
near r(rss) 14.5
quietly test b
near r(ss) 1.875
near r(F) 0.775862068966
quietly test a*b
near r(ss) 9.47674418605
near r(F) 1.96070569366
* Two terms at once: the union of their hypotheses (4 df).
*   anova(lm(y ~ b, d), m)     # Sum of Sq 41.8372093023 on 4 df
quietly test a a*b
assert r(df) == 4
* Cell coefficients: the cell means of the full interaction model, the
* constant first (y centred at its mean is added back to it).
*   tapply(d$y, list(d$a, d$b), mean)  # 4 6 / 8 6 / 1.5 4
near _b[a[2]*b[1]]+_b[a[2]]+_b[b[1]]+_b[_cons] 8
near _b[a[3]*b[2]]+_b[a[3]]+_b[b[2]]+_b[_cons] 4
quietly _predict fit
quietly _predict res, residuals
assert abs(fit - 4) < 1e-9 in 1/2
assert abs(fit - 1.5) < 1e-9 in 8/9
assert abs(res - (y - fit)) < 1e-12

* Nested design: b within a, balanced, a tested against b|a.
*   n <- data.frame(a=factor(rep(1:2, each=6)), b=factor(rep(rep(1:3, each=2), 2)),
*                   y=c(4,6,5,7,9,8, 12,10,11,15,13,16))
*   an <- anova(lm(y ~ a/b, n))   # Sum Sq 120.333333333 25.3333333333 19; Df 1 4 6
*   Fa <- (120.333333333/1)/(25.3333333333/4)   # 19, p 0.0120725444061
drop _all
quietly input y a b
4 1 1
6 1 1
5 1 2
7 1 2
9 1 3
8 1 3
12 2 1
10 2 1
11 2 2
15 2 2
13 2 3
16 2 3
end
quietly anova y a / b|a
near e(rss) 19
quietly test a / b|a
near r(ss) 120.333333333
near r(F) 19
near r(rss) 25.3333333333
assert r(df) == 1 & r(df_r) == 4
scalar p = fprob(r(df), r(df_r), r(F))
near p 0.0120725444061
quietly test b|a
near r(ss) 25.3333333333

* Analysis of covariance: a categorical, x continuous.
*   c3 <- data.frame(a=factor(c(1,1,1,1,2,2,2,3,3,3,3)), x=c(1.5,2,3.2,4,2.2,3.1,5,1,2.5,3.3,4.8),
*                    y=c(3.1,4.2,5.9,7.1,6.0,7.2,9.9,2.1,4.0,5.2,7.7))
*   anova(lm(y ~ a + x, c3))       # Sum Sq 17.1643181818 33.7201294842 0.197370515786
*   drop1(lm(y ~ a + x, c3), test="F")   # a 7.8901052498, x 33.7201294842
*   coef(lm(y ~ a + x, c3))        # x 1.47523261442
drop _all
quietly input a x y
1 1.5 3.1
1 2 4.2
1 3.2 5.9
1 4 7.1
2 2.2 6.0
2 3.1 7.2
2 5 9.9
3 1 2.1
3 2.5 4.0
3 3.3 5.2
3 4.8 7.7
end
quietly anova y a x, continuous(x)
near e(rss) 0.197370515786
near _b[x] 1.47523261442
quietly test a
near r(ss) 7.8901052498
quietly test x
near r(ss) 33.7201294842
* category() alone makes the unlisted variables continuous.
quietly anova y a x, category(a)
near _b[x] 1.47523261442

* Repeated measures: two groups of three subjects, four times each. The
* epsilons by the formulas of the within-group pooled covariance S:
*   Y <- matrix(c(10,12,15,14, 9,13,13,16, 11,11,14,17, 14,15,19,22, 13,17,18,20,
*                 15,16,21,21), ncol=4, byrow=TRUE); grp <- rep(1:2, each=3)
*   S <- matrix(0,4,4); for (k in 1:2) { Z <- Y[grp==k,]; S <- S + crossprod(sweep(Z, 2, colMeans(Z))) }
*   S <- S / (6 - 2)
*   M <- rbind(c(1,-1,0,0), c(1,1,-2,0), c(1,1,1,-3)); M <- M / sqrt(rowSums(M^2))
*   A <- M %*% S %*% t(M); p <- 3
*   gg <- sum(diag(A))^2 / (p * sum(A^2))     # 0.686018293821
*   hf <- (6*p*gg - 2) / (p*(4 - p*gg))        # 1.77628248262 (shown reset to 1)
*   summary(aov(y ~ g + Error(g:s) + t + g:t, r))   # t: 141.833333333 on 3 and 12 df
drop _all
quietly input g s t y
1 1 1 10
1 1 2 12
1 1 3 15
1 1 4 14
1 2 1 9
1 2 2 13
1 2 3 13
1 2 4 16
1 3 1 11
1 3 2 11
1 3 3 14
1 3 4 17
2 1 1 14
2 1 2 15
2 1 3 19
2 1 4 22
2 2 1 13
2 2 2 17
2 2 3 18
2 2 4 20
2 3 1 15
2 3 2 16
2 3 3 21
2 3 4 21
end
quietly anova y g / s|g t g*t, repeated(t)
near e(gg1) 0.686018293821
near e(hf1) 1.77628248262
near e(box1) 1/3
assert e(N_bse) == 6 & e(df_bse) == 4
assert "`e(repvar1)'" == "t" & "`e(repvars)'" == "t"
quietly test t
near r(ss) 141.833333333
near r(rss) 17.5
quietly test g / s|g
near r(ss) 130.666666667
near r(rss) 3.83333333333
* The pooled covariance: S[1,1] and S[4,4] of the R lines above.
*   S[1,1] 1, S[3,1] 1, S[4,4] 1.66666666667
matrix S = e(Srep)
near S[1,1] 1
near S[3,1] 1
near S[4,4] 1.66666666667
* Frequency weights count each copy of a subject as a subject: the
* epsilons are those of the data expanded with an id for each copy. In
* python 3 with fractions on the data above and weights 2 1 3 (g 1) and
* 1 2 1 (g 2): S pooled from the weighted groups over sum(w) - 2 = 8 df,
* P = I - J/4, gg = tr(SP)^2 / (3 tr(PSPPSP)) .655375078653, and with
* N = 10 subjects and 8 df, hf = (10*3*gg - 2) / (3*(8 - 3*gg))
* .975672242146 (counting 6 subjects and 4 df gives 1.60559728799).
generate byte fw = cond(g == 1, cond(s == 1, 2, cond(s == 2, 1, 3)), cond(s == 2, 2, 1))
quietly anova y g / s|g t g*t [fw=fw], repeated(t)
near e(gg1) 0.655375078653
near e(hf1) 0.975672242146
local hf = e(hf1)
quietly expand fw
sort g s t
quietly by g s t: generate byte copy = _n
generate int sc = 10*s + copy
quietly anova y g / sc|g t g*t, repeated(t)
near e(hf1) `hf'
near e(gg1) 0.655375078653

* The weights anova posts are those of its own line, whatever the command
* before it fitted.
drop _all
quietly input y a b
3 1 0
5 1 1
4 2 0
8 2 1
7 3 0
9 3 1
6 1 0
2 2 1
end
generate w = 1 + mod(_n, 3)
quietly regress y a [fweight=w]
quietly anova y a
assert "`e(wtype)'" == ""
quietly logit b a
quietly anova y a [aweight=w]
assert "`e(wtype)'" == "aweight"
