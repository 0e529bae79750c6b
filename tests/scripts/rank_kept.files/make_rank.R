# The fixtures of rank_kept.do and the reference values beside its asserts.
# Rscript make_rank.R writes the CSV files (17 significant digits) and prints
# the values.
options(digits = 17)
wr <- function(d, f) write.table(sapply(d, function(v) sprintf("%.17g", v)), f, sep = ",",
                                 row.names = FALSE, col.names = names(d), quote = FALSE)
set.seed(118)
# pair40: an exact pair, a proportional pair and a column of mean 1e8 that
# makes up the constant.
n <- 40
x1 <- rnorm(n); x2 <- rnorm(n); x5 <- rnorm(n); x6 <- rnorm(n); x8 <- rnorm(n)
x3 <- 2 * x2; x7 <- 1000 * x6; x4 <- 1e8 + rnorm(n, sd = 0.5)
y <- 3 + x1 - x2 + 0.5 * x5 + 0.3 * x6 + rnorm(n)
yb <- as.integer(y + rnorm(n) > 3)
d1 <- data.frame(y, yb, x1, x2, x3, x4, x5, x6, x7, x8)
wr(d1, "pair40.csv")
f <- lm(y ~ 0 + x1 + x2 + x7 + x3 + x4 + x8 + x5 + x6, d1)
cat("pair40 lm NA:", names(coef(f))[is.na(coef(f))], " rss", sum(resid(f)^2), "\n")
g <- glm(yb ~ 0 + x1 + x2 + x7 + x4 + x8 + x5, binomial, d1, control = glm.control(epsilon = 1e-14, maxit = 100))
cat("pair40 glm logLik", logLik(g), "\n")
# c5000: a column of one value beside a constant.
set.seed(1181)
n <- 5000
x1 <- rnorm(n)
yb <- as.integer(runif(n) < plogis(0.3 + x1))
wr(data.frame(yb, x1), "c5000.csv")
cat("c5000 logit", logLik(glm(yb ~ x1, binomial, control = glm.control(epsilon = 1e-14))), "\n")
cat("c5000 probit", logLik(glm(yb ~ x1, binomial(link = "probit"), control = glm.control(epsilon = 1e-14))), "\n")
# near200: t35 3e-5 from the span of x1 and x2 (lm keeps it).
set.seed(1182)
n <- 200
x1 <- rnorm(n); x2 <- rnorm(n); u <- rnorm(n)
t35 <- x1 + x2 + 3e-5 * u
y <- 1 + x1 + 2 * x2 + 0.5 * u + rnorm(n)
wr(data.frame(y, x1, x2, t35), "near200.csv")
f <- lm(y ~ x1 + x2 + t35)
b <- coef(f)[-1]; V <- vcov(f)[-1, -1]
cat("near200 rss", sum(resid(f)^2), " F(3)", t(b) %*% solve(V, b) / 3, "\n")
cat("near200 F(x1, t35)", t(b[c(1, 3)]) %*% solve(V[c(1, 3), c(1, 3)], b[c(1, 3)]) / 2, "\n")
# fw60: x near 1e8 whose values differ below a float's digits predicts
# nothing; glm on x - 1e8 (the same model; R's QR on x itself would judge
# the raw column against the constant).
set.seed(1183)
n <- 60
z <- rnorm(n)
yb <- as.integer(runif(n) < plogis(0.5 * z))
xs <- sample(0:3, n, replace = TRUE)
xs[yb == 1][1:4] <- c(20, 22, 25, 30)
x <- 1e8 + xs
fw <- sample(1:3, n, replace = TRUE)
wr(data.frame(yb, x, z, fw), "fw60.csv")
g <- glm(yb ~ I(x - 1e8) + z, binomial, weights = fw, control = glm.control(epsilon = 1e-14))
cat("fw60 logLik", logLik(g), "\n")
# hc200: dummies spanning the constant and a8 = 1e8 + z (hascons).
set.seed(1185)
n <- 200
g <- sample(1:4, n, replace = TRUE)
gd1 <- as.numeric(g == 1); gd2 <- as.numeric(g == 2); gd3 <- as.numeric(g == 3); gd4 <- as.numeric(g == 4)
z <- rnorm(n)
a8 <- 1e8 + z
y <- z + g + rnorm(n)
wr(data.frame(y, z, a8, gd1, gd2, gd3, gd4), "hc200.csv")
f <- lm(y ~ 0 + I(a8 - 1e8) + gd1 + gd2 + gd3 + gd4)
cat("hc200 rss", sum(resid(f)^2), " b", coef(f)[1], "\n")
library(sandwich)
cat("hc200 HC1 se", sqrt(vcovHC(f, type = "HC1")[1, 1]), "\n")

# pairsh100.csv: no constant, x2 = 1000 x1, dummies d1..d4 making up the
# constant, d1 + 1e6, d2 + 1e10, 1e5 d4.
set.seed(16)
n <- 100
g <- sample(1:4, n, replace = TRUE); D <- sapply(1:4, function(k) as.numeric(g == k))
x1 <- rnorm(n); x2 <- 1000 * x1
x3 <- D[, 1] + 1e6; x4 <- D[, 2] + 1e10; x5 <- D[, 3]; x6 <- 1e5 * D[, 4]
eta <- 0.8 * x1 + c(0.3, -0.2, 0.5, 0)[g]
y <- eta + rnorm(n); yb <- as.numeric(runif(n) < pnorm(eta)); yt <- pmax(eta + rnorm(n), -0.3)
dat <- data.frame(y, yb, yt, x1, x2, x3, x4, x5, x6)
write.table(sapply(dat, function(v) sprintf("%.17g", v)), "pairsh100.csv", sep = ",", row.names = FALSE, quote = FALSE)
cat(sprintf("lm rss %.12g\n", sum(resid(lm(y ~ x1 + D[, 1:3]))^2)))
cat(sprintf("rq sum_adev %.12g\n", sum(abs(resid(quantreg::rq(y ~ x1 + D[, 1:3]))))))
cat(sprintf("survreg ll %.12g\n", survival::survreg(survival::Surv(yt, yt > -0.3, type = "left") ~ x1 + D[, 1:3], dist = "gaussian")$loglik[2]))

# hc506.csv (the audit's file, read as it stands): R on the columns about their means.
d <- read.csv("hc506.csv")
X <- scale(as.matrix(d[, c("x1", "x2", "x4", "x6")]), scale = FALSE)
f <- lm(d$y ~ X); print(coef(f)); cat(sprintf("lm rss %.12g\n", sum(resid(f)^2)))
