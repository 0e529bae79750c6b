# Writes ord300.csv and prints the reference values of ordered_near_span.do:
# 300 observations, a 4-category outcome, x1 and x2 about 1e4 and 1e6, x3
# about 5e5 whose centred part lies 2e-5 (of its length) from the span of
# u1 and u2, and dummies d1-d4 of a 4-level factor. The references are the
# fits on the centred columns after an orthonormal change of variables
# (the same likelihood, well conditioned for the optimizers), mapped back.
library(MASS); library(nnet)
set.seed(1)
n <- 300; eps <- 2e-5
u1 <- rnorm(n); u2 <- rnorm(n); g <- 1 + (seq_len(n) %% 4)
e <- rnorm(n); e <- e - mean(e); e <- e - u1*sum(u1*e)/sum(u1^2)
r <- lm.fit(cbind(1,u1,u2), e)$residuals; r <- r/sqrt(sum(r^2))
t3 <- 0.7*u1 - 0.4*u2 + eps*sqrt(sum((0.7*u1-0.4*u2)^2))*r
x1 <- 1e4 + u1; x2 <- 1e6 + u2; x3 <- 5e5 + t3
ys <- 0.8*u1 - 0.5*u2 + 0.3*g + rlogis(n)
y <- cut(ys, quantile(ys, c(0, .3, .6, .85, 1)), include.lowest=TRUE, labels=FALSE)
d <- data.frame(y=y, x1=x1, x2=x2, x3=x3, g=g, u1=u1, u2=u2, t3=t3)
for (j in 1:4) d[[paste0("d", j)]] <- as.integer(g == j)
write.csv(format(d, digits=17), "ord300.csv", row.names=FALSE, quote=FALSE)
d <- read.csv("ord300.csv", strip.white=TRUE)
X <- with(d, cbind(x1, x2, x3, d2, d3, d4)); X <- sweep(X, 2, colMeans(X))
qx <- qr(X); Q <- qr.Q(qx) * sqrt(n); Rm <- qr.R(qx) / sqrt(n)
for (m in c("logistic", "probit")) {
  f <- polr(factor(d$y) ~ Q, Hess=TRUE, method=m, control=list(reltol=1e-15, maxit=5000))
  b <- backsolve(Rm, coef(f)); V <- backsolve(Rm, t(backsolve(Rm, t(vcov(f)[1:6,1:6]))))
  cat(sprintf("polr %s ll %.10f b %s se %s\n", m, logLik(f), paste(sprintf("%.8g", b), collapse=" "),
              paste(sprintf("%.8g", sqrt(diag(V))), collapse=" ")))
}
mm <- multinom(factor(d$y) ~ Q, reltol=1e-15, maxit=5000, trace=FALSE)
cat(sprintf("multinom ll %.10f\n", logLik(mm)))
