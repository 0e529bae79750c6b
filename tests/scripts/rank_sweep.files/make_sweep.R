# The random designs of rank_sweep.do: Rscript make_sweep.R writes sweep.csv.
# Each design d has 40 observations of y and six columns x1-x6, built in
# order from independent normals, exact and proportional combinations of
# earlier columns, columns near their span (1e-3 to 1e-6 of their length),
# columns of one value, dummies, shifts (to 1e8) and scales (1e-4 to 1e4).
# R's kept columns are lm's non-NA coefficients: with a constant on the
# columns about their means (lm(y ~ Xc)), without one on the columns as they
# stand (lm(y ~ 0 + X), no shifts there); shifted columns are read about
# their means as stored. A design where some remainder of
# R's QR (|diag(R)| of the unit columns) lies within a factor of 10 of 1e-7
# is left out. rss is lm's on the kept columns.
set.seed(20118)
n <- 40
out <- list()
d <- 0
while (d < 80) {
  cons <- runif(1) < 0.6
  X <- matrix(0, n, 6)
  g <- sample(1:4, n, replace = TRUE)
  for (j in 1:6) {
    type <- sample(c("norm", "norm", "exact", "prop", "near", "one", "dummy"), 1)
    if (j == 1 && type %in% c("exact", "prop", "near")) type <- "norm"
    X[, j] <- switch(type,
      norm = rnorm(n),
      exact = { i <- sample(1:(j - 1), min(2, j - 1)); X[, i, drop = FALSE] %*% c(1.5, -2)[seq_along(i)] },
      prop = 1000 * X[, sample(1:(j - 1), 1)],
      near = { i <- sample(1:(j - 1), min(2, j - 1)); v <- X[, i, drop = FALSE] %*% rep(1, length(i))
               v + 10^-sample(3:6, 1) * sqrt(sum((v - if (cons) mean(v) else 0)^2) / n) * rnorm(n) },
      one = rep(if (runif(1) < 0.5) 3e-7 else 0.1, n),
      dummy = as.numeric(g == sample(1:4, 1)))
  }
  y <- drop(X %*% rnorm(6)) + rnorm(n)
  Xd <- X
  if (cons) {
    # shifts of some columns; the stored columns about their means are
    # what R's decision and rss read
    for (j in 1:6) if (runif(1) < 0.3 && sd(X[, j]) > 0) Xd[, j] <- X[, j] + 10^sample(c(3, 6, 8), 1)
    Xc <- scale(Xd, scale = FALSE)
    s <- sqrt(colSums(Xc^2)); U <- Xc %*% diag(ifelse(s > 0, 1 / s, 1))
    f <- lm(y ~ Xc)
    kept <- !is.na(coef(f)[-1])
    rss <- sum(resid(f)^2)
  } else {
    s <- sqrt(colSums(X^2)); U <- X %*% diag(ifelse(s > 0, 1 / s, 1))
    f <- lm(y ~ 0 + X)
    kept <- !is.na(coef(f))
    rss <- sum(resid(f)^2)
  }
  r <- abs(diag(qr(U, tol = 1e-7)$qr))
  if (any(r > 1e-8 & r < 1e-6)) next
  d <- d + 1
  out[[d]] <- data.frame(design = d, cons = as.integer(cons), y = y, Xd,
                         k1 = kept[1], k2 = kept[2], k3 = kept[3], k4 = kept[4], k5 = kept[5], k6 = kept[6],
                         rss = rss)
}
all <- do.call(rbind, out)
names(all)[4:9] <- paste0("x", 1:6)
for (k in paste0("k", 1:6)) all[[k]] <- as.integer(all[[k]])
write.table(sapply(all, function(v) sprintf("%.17g", v)), "sweep.csv", sep = ",", row.names = FALSE,
            col.names = names(all), quote = FALSE)
