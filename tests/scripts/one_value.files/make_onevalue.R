# R's rss for onevalue_raw.csv, into onevalue.csv (Rscript make_onevalue.R):
# lm on the regressors centred at their (weighted) means, with the dummies
# of g; unweighted, [fw=w] (weights w) and [aw=w] (w scaled to sum to the
# count), glm's logit log likelihood for yb (y above its median), and the
# rss of AER's ivreg with x2 instrumented by zi, x2's HC1 standard error,
# and what _robust gives x2 on the posted fit without a constant.
# Centring keeps x1's spread, which lm on the raw columns loses.
D <- read.csv("onevalue_raw.csv", colClasses = "numeric")
library(AER)
D$rss <- D$rssfw <- D$rssaw <- D$ll <- D$rssiv <- D$rse <- D$rsp <- NA
D$yb <- as.numeric(D$y > ave(D$y, D$design, FUN = median))
fit <- function(S, w) {
  xc1 <- S$x1 - sum(w * S$x1) / sum(w); xc2 <- S$x2 - sum(w * S$x2) / sum(w)
  m <- lm(S$y ~ xc1 + xc2 + factor(S$g), weights = w)
  stopifnot(m$rank == 6)
  sum(w * residuals(m)^2)
}
for (k in unique(D$design)) {
  at <- D$design == k
  S <- D[at, ]
  D$rss[at] <- fit(S, rep(1, nrow(S)))
  D$rssfw[at] <- fit(S, S$w)
  D$rssaw[at] <- fit(S, S$w * nrow(S) / sum(S$w))
  # logit on the same columns: glm(yb ~ xc1 + xc2 + factor(g), binomial)
  xc1 <- S$x1 - mean(S$x1); xc2 <- S$x2 - mean(S$x2)
  D$ll[at] <- as.numeric(logLik(glm(S$yb ~ xc1 + xc2 + factor(S$g), family = binomial)))
  # two-stage least squares, x2 instrumented by zi:
  # ivreg(y ~ xc1 + x2 + factor(g) | xc1 + zi + factor(g))
  # the robust (HC1) standard error of x2: sqrt(vcovHC(m, "HC1")["xc2", "xc2"])
  m <- lm(S$y ~ xc1 + xc2 + factor(S$g))
  D$rse[at] <- sqrt(vcovHC(m, type = "HC1")["xc2", "xc2"])
  # _robust on the posted fit (V = s2 (X'X)^-1, residuals as scores):
  # s2^2 times the HC0 sandwich times n/(n - 1)
  D$rsp[at] <- sqrt(40 / 39) * summary(m)$sigma^2 * sqrt(vcovHC(m, type = "HC0")["xc2", "xc2"])
  D$rssiv[at] <- sum(residuals(ivreg(S$y ~ xc1 + S$x2 + factor(S$g) | xc1 + S$zi + factor(S$g)))^2)
  cat(k, format(c(D$rss[at][1], D$rssfw[at][1], D$rssaw[at][1], D$ll[at][1], D$rssiv[at][1], D$rse[at][1], D$rsp[at][1]), digits = 17), "\n")
}
out <- sprintf("%d,%.17g,%.17g,%.17g,%d,%d,%.17g,%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g", D$design, D$y,
               D$x1, D$x2, D$g, D$w, D$zi, D$yb, D$rss, D$rssfw, D$rssaw, D$ll, D$rssiv, D$rse, D$rsp)
writeLines(c("design,y,x1,x2,g,w,zi,yb,rss,rssfw,rssaw,ll,rssiv,rse,rsp", out), "onevalue.csv")
