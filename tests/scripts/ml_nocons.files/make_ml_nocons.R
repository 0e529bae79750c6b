# The fixtures of ml_nocons.do and the reference values beside its asserts.
# Rscript make_ml_nocons.R writes the CSV files (17 significant digits) and
# prints the values.
options(digits = 17)
library(survival)
wr <- function(d, f) write.table(sapply(d, function(v) sprintf("%.17g", v)), f, sep = ",",
                                 row.names = FALSE, col.names = names(d), quote = FALSE)
# tob400: dummies of four levels spanning the constant, x1, and t35 and t4
# at 3e-5 and 1e-4 from the span of x1 and the dummies; yc censored at 0.
set.seed(1187)
n <- 400
g <- sample(1:4, n, replace = TRUE)
gd1 <- as.numeric(g == 1); gd2 <- as.numeric(g == 2); gd3 <- as.numeric(g == 3); gd4 <- as.numeric(g == 4)
x1 <- rnorm(n); u <- rnorm(n)
t35 <- x1 + 0.5 * gd2 - 0.25 * gd3 + 3e-5 * u
t4 <- x1 + 0.5 * gd2 - 0.25 * gd3 + 1e-4 * u
yc <- pmax(0, -0.3 + 0.4 * g + x1 + 0.5 * u + rnorm(n))
wr(data.frame(yc, x1, t35, t4, gd1, gd2, gd3, gd4), "tob400.csv")
S <- Surv(yc, yc > 0, type = "left")
ctl <- survreg.control(rel.tolerance = 1e-14, maxiter = 200)
sv <- function(what, f) {
  cat(what, "logLik", logLik(f), "\n")
  print(cbind(coef(f), sqrt(diag(vcov(f)))[seq_along(coef(f))]))
}
sv("nocons t35", survreg(S ~ 0 + gd1 + gd2 + gd3 + gd4 + x1 + t35, dist = "gaussian", control = ctl))
sv("cons t35", survreg(S ~ gd2 + gd3 + gd4 + x1 + t35, dist = "gaussian", control = ctl))
sv("nocons t4", survreg(S ~ 0 + gd1 + gd2 + gd3 + gd4 + x1 + t4, dist = "gaussian", control = ctl))
# x1 and t35 shifted by 1e6 as doubles; less 1e6 again (exact) the same
# model on centred columns.
x1c <- (x1 + 1e6) - 1e6; t35c <- (t35 + 1e6) - 1e6
sv("nocons shifted", survreg(S ~ 0 + gd1 + gd2 + gd3 + gd4 + x1c + t35c, dist = "gaussian", control = ctl))
fw <- 1 + (x1 > 0)
sv("nocons t4 fw", survreg(S ~ 0 + gd1 + gd2 + gd3 + gd4 + x1 + t4, weights = fw, dist = "gaussian",
                          control = ctl))
# off300: probit and logit outcomes with an offset of mean 2, xs, a column of
# ones and dummies spanning the constant.
set.seed(1186)
n <- 300
xs <- rnorm(n); one <- rep(1, n); off <- 2 + 0.5 * rnorm(n)
g <- sample(1:4, n, replace = TRUE)
gd1 <- as.numeric(g == 1); gd2 <- as.numeric(g == 2); gd3 <- as.numeric(g == 3); gd4 <- as.numeric(g == 4)
yp <- as.integer(-2.2 + 0.4 * xs + 0.2 * g + off + rnorm(n) > 0)
yl <- as.integer(-2.2 + 0.6 * xs + 0.2 * g + off + rlogis(n) > 0)
wr(data.frame(yp, yl, xs, one, off, gd1, gd2, gd3, gd4), "off300.csv")
gctl <- glm.control(epsilon = 1e-14, maxit = 100)
# The Wald test that every coefficient is 0, t(b) %*% solve(V, b); for
# probit V is the inverse observed information.
obsV <- function(f, X) {
  eta <- f$linear.predictors; q <- 2 * f$y - 1
  lam <- q * dnorm(eta) / pnorm(q * eta)
  solve(crossprod(X * (lam * (lam + eta)), X))
}
for (form in c("one", "gd")) {
  X <- if (form == "one") cbind(xs, one) else cbind(xs, gd1, gd2, gd3, gd4)
  f <- glm(yp ~ 0 + X + offset(off), binomial(link = "probit"), control = gctl)
  b <- coef(f)
  cat("probit", form, "logLik", logLik(f), " Wald", t(b) %*% solve(obsV(f, X), b), "\n")
  f <- glm(yl ~ 0 + X + offset(off), binomial, control = gctl)
  b <- coef(f)
  cat("logit", form, "logLik", logLik(f), " Wald", t(b) %*% solve(vcov(f), b), "\n")
}
