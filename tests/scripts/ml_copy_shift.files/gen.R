# Random designs of eleven regressors: normals, exact combinations and
# proportional pairs of earlier columns, columns near their span (1e-3 to
# 1e-6), columns of one value (3e-7, 0.1, 1e4), dummies of a 4-level
# factor, shifts (to 1e10) and scales (1e-4 to 1e4). Outcomes: yb (0/1),
# yo (ordered 1-4), ym (1-3), yc (censored at 0, cl marks the censored),
# some of them near separation.
args <- commandArgs(TRUE)
seed <- if (length(args)) as.integer(args[1]) else 118
nd <- if (length(args) > 1) as.integer(args[2]) else 60
set.seed(seed)
n <- 200
out <- list()
for (d in 1:nd) {
  X <- matrix(0, n, 11); L <- matrix(0, n, 11)
  g <- sample(1:4, n, replace = TRUE)
  for (j in 1:11) {
    type <- sample(c("norm", "norm", "norm", "exact", "prop", "near", "near", "one", "dummy", "dummy"), 1)
    if (j == 1 && type %in% c("exact", "prop", "near")) type <- "norm"
    v <- switch(type,
      norm = rnorm(n),
      exact = { i <- sample(1:(j - 1), min(2, j - 1)); L[, i, drop = FALSE] %*% c(1.5, -2)[seq_along(i)] },
      prop = 1000 * L[, sample(1:(j - 1), 1)],
      near = { i <- sample(1:(j - 1), min(2, j - 1)); w <- L[, i, drop = FALSE] %*% rep(1, length(i))
               w + 10^-sample(3:6, 1) * sd(w) * rnorm(n) },
      one = rep(sample(c(3e-7, 0.1, 1e4), 1), n),
      dummy = as.numeric(g == sample(1:4, 1)))
    L[, j] <- v
    x <- v
    if (type != "one" && runif(1) < 0.25) x <- x * 10^sample(c(-4, -2, 2, 4), 1)
    if (type != "one" && runif(1) < 0.3) x <- x + 10^sample(c(3, 6, 8, 10), 1)
    X[, j] <- x
  }
  S <- scale(L); S[is.na(S)] <- 0
  beta <- rnorm(11) * 0.6
  sep <- runif(1) < 0.2
  idx <- drop(S %*% beta) * (if (sep) 6 else 1)
  yb <- as.integer(idx + rlogis(n) > 0)
  yo <- as.integer(cut(idx + rlogis(n), c(-Inf, -1, 0.3, 1.5, Inf)))
  ym <- sapply(seq_len(n), function(i) { p <- exp(c(0, 0.5 * idx[i], -0.4 * idx[i] + 0.3)); sample(1:3, 1, prob = p) })
  ys <- 0.5 + idx + rnorm(n)
  yc <- pmax(0, ys); cl <- as.integer(ys <= 0)
  out[[d]] <- data.frame(design = d, yb = yb, yo = yo, ym = ym, yc = yc, cl = cl, X)
}
all <- do.call(rbind, out)
names(all)[7:17] <- paste0("x", 1:11)
write.table(sapply(all, function(v) sprintf("%.17g", v)), "designs.csv", sep = ",", row.names = FALSE,
            col.names = names(all), quote = FALSE)
