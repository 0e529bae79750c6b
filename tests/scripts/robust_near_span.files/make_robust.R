# The fixture of robust_near_span.do and the reference values beside its
# asserts. Rscript make_robust.R writes near_robust.csv (17 significant
# digits) and prints the values.
# A column a hair from the span of the others makes a sandwich formed on
# the raw columns lose its digits (in R as anywhere), so every reference
# is taken on the columns orthonormalised about their means: the Wald statistic of the slopes is the same in any
# nonsingular reparametrisation of them, and there the bread is the
# identity (or near it) and nothing cancels.
options(digits = 17)
library(sandwich)
wr <- function(d, f) write.table(sapply(d, function(v) sprintf("%.17g", v)), f, sep = ",",
                                 row.names = FALSE, col.names = names(d), quote = FALSE)
set.seed(1187)
n <- 200
x1 <- rnorm(n); x2 <- rnorm(n); u <- rnorm(n); v <- rnorm(n)
t35 <- x1 + x2 + 3e-5 * u            # 3e-5 from the span of x1 and x2
t4 <- x1 - x2 + 1e-4 * v             # 1e-4 from it
wa <- x1 + 0.5 * x2 + 7e-5 * u       # 7e-5 from it
y <- 1 + x1 + 2 * x2 + 0.5 * u + rnorm(n) * (1 + abs(x1))
yb <- as.integer(runif(n) < plogis(0.3 + x1 - 0.5 * x2 + 0.8 * u))
pw <- sample(1:4, n, replace = TRUE)
fw <- sample(1:3, n, replace = TRUE)
cl <- sample(1:25, n, replace = TRUE)
d <- data.frame(y, yb, x1, x2, t35, t4, wa, pw, fw, cl)
wr(d, "near_robust.csv")

# The columns orthonormalised about their (weighted) means.
ortho <- function(X, w = rep(1, nrow(X))) {
  Xc <- sweep(X, 2, colSums(X * w) / sum(w))
  qr.Q(qr(sqrt(w) * Xc)) / sqrt(w)
}
wald <- function(f, V) { b <- coef(f)[-1]; V <- V[-1, -1]; drop(t(b) %*% solve(V, b)) }
X3 <- cbind(x1, x2, t35)
Q <- ortho(X3)
f <- lm(y ~ Q)
cat("regress robust: F(3)", wald(f, vcovHC(f, type = "HC1")) / 3, "\n")
Z <- cbind(1, Q)
cat("regress robust: stdp of rows 1 to 3", sqrt(rowSums((Z %*% vcovHC(f, type = "HC1")) * Z))[1:3], "\n")
cat("regress hc3:    F(3)", wald(f, vcovHC(f, type = "HC3")) / 3, "\n")
cat("regress hc2:    F(3)", wald(f, vcovHC(f, type = "HC2")) / 3, "\n")
cat("regress cluster: F(3)", wald(f, vcovCL(f, cluster = ~cl, type = "HC1")) / 3, "\n")
# pweights: the weighted fit with the HC1 sandwich of the weighted scores
Qw <- ortho(cbind(x1, x2, t4), pw)
fw4 <- lm(y ~ Qw, weights = pw)
cat("regress [pw]: F(3)", wald(fw4, vcovHC(fw4, type = "HC1")) / 3, "\n")
# logit robust: the sandwich of glm times n / (n - 1)
Qa <- ortho(cbind(x1, x2, wa))
g <- glm(yb ~ Qa, binomial, control = glm.control(epsilon = 1e-14, maxit = 100))
cat("logit robust: chi2(3)", wald(g, sandwich(g) * n / (n - 1)), " ll", logLik(g), "\n")
cat("logit cluster(cl): chi2(3)", wald(g, vcovCL(g, cluster = ~cl, type = "HC0")), "\n")
# [fw]: each copy its own observation
e <- d[rep(seq_len(n), fw), ]
Qe <- with(e, ortho(cbind(x1, x2, wa)))
ge <- glm(e$yb ~ Qe, binomial, control = glm.control(epsilon = 1e-14, maxit = 100))
N <- nrow(e)
cat("logit [fw] robust: chi2(3)", wald(ge, sandwich(ge) * N / (N - 1)), " N", N, " ll", logLik(ge), "\n")
# Without a constant, columns that make it up: a column of ones gives the
# fits above; two dummies g and 1 - g (g = _n mod 2) add g to the model.
g2 <- (1:n) %% 2
fg <- lm(y ~ Q + g2)
cat("regress x1 x2 t35 g h, noconstant robust: F(3)", drop(t(coef(fg)[2:4]) %*% solve(vcovHC(fg, type = "HC1")[2:4, 2:4], coef(fg)[2:4])) / 3, "\n")
