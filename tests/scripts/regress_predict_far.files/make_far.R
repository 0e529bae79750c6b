# The reference values of regress_predict_far.do: Rscript make_far.R writes
# far.csv. Fixture 1 has a regressor 1e-5 from the span of a column far
# from zero and the constant; fixture 2 is plain normals. Each is fitted
# with x1 = shift + u for shifts 0, 1e6 and 1e10 (x1 - shift exact), by
# lm on x1 - shift, which the shift leaves with the same fit. Cases: 1
# plain, 2 aweights w rescaled to sum to n, 3 frequency weights w (N the
# sum of w), 4 plain with the robust (HC1) variance. hat is x'(X'WX)^-1 x
# (hatvalues over the weight), stdp s sqrt(hat) (the sandwich's x'Vx for
# 4), rstandard e / (s sqrt(1 - hat)); empty where _predict does not give
# the statistic (rstandard after aweights or robust) or where fixture 1's
# variance is not checked (its columns' spread is 1e-10 of their length).
rows <- list()
fixture <- function(f, u, x2, y, w) {
  n <- length(y)
  for (shift in c(0, 1e6, 1e10)) {
    xs <- (shift + u) - shift
    X <- cbind(xs, x2, 1)
    for (case in 1:4) {
      wt <- switch(case, rep(1, n), w * n / sum(w), w, rep(1, n))
      fit <- lm(y ~ xs + x2, weights = wt)
      e <- as.vector(resid(fit))
      xb <- as.vector(fitted(fit))
      N <- if (case == 3) sum(w) else n
      s2 <- sum(wt * e^2) / (N - 3)
      A <- solve(crossprod(X, wt * X))
      h <- rowSums((X %*% A) * X)
      if (case == 4 && f == 2) {
        V <- A %*% crossprod(X, e^2 * X) %*% A * n / (n - 3)
        stdp <- sqrt(rowSums((X %*% V) * X))
      } else {
        stdp <- sqrt(s2 * h)
      }
      rstd <- if (case %in% c(1, 3)) e / sqrt(s2 * (1 - h)) else rep(NA, n)
      if (case == 4) h <- rep(NA, n)
      if (f == 1) stdp <- h <- rstd <- rep(NA, n)
      rows[[length(rows) + 1]] <<- data.frame(fix = f, case = case, shift = shift, u = u, x2 = x2, y = y, w = w,
                                              xb = xb, e = e, stdp = stdp, hat = h, rstd = rstd)
    }
  }
}
i <- 1:40
u <- ((i * 7) %% 11) / 4 - 1.2
v <- ((i * 3) %% 7) / 7 - .4
fixture(1, u, u + 1e-5 * v, ((i * 5) %% 13) / 6 + .5 * u, 1 + i %% 3)
set.seed(118)
u <- rnorm(40)
x2 <- rnorm(40)
fixture(2, u, x2, 1 + .5 * u - .3 * x2 + rnorm(40), 1 + i %% 3)
out <- do.call(rbind, rows)
text <- as.data.frame(lapply(out, function(c) ifelse(is.na(c), "", sprintf("%.17g", c))))
write.csv(text, "far.csv", row.names = FALSE, quote = FALSE)
