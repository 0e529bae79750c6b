# R's reference for anova_far_first.do: the designs as the do-file makes
# them (every value from integer arithmetic, one division and the same
# additions in the same order, so the same doubles), the number of columns
# lm keeps on the centred columns, the residual sum of squares with the
# weights scaled to sum to the count, and x2's remainder after the others
# relative to its length.
one <- function(n, dd, r) {
  t <- 1:n
  u <- ((t * 7919) %% 40009 - 20004) / 11550; u[1] <- dd
  v <- ((t * 6007) %% 39989 - 19994) / 11544
  z <- ((t * 5003) %% 39971 - 19985) / 11539
  e <- ((t * 4049) %% 39953 - 19976) / 11533
  g <- 1 + t %% 4; w <- 1 + t %% 3
  x1 <- 1e10 + u; x2 <- 5e9 + 2 * u + 0.3 * z + r * v
  y <- u + g + z + v + e
  X <- cbind(gd2 = 1 * (g == 2), gd3 = 1 * (g == 3), gd4 = 1 * (g == 4), x1, z, x2)
  Xc <- sweep(X, 2, colSums(X * w) / sum(w))
  f <- lm(y ~ Xc, weights = w)
  ws <- w * n / sum(w)
  rr <- qr.resid(qr(Xc[, 1:5] * sqrt(w)), Xc[, 6] * sqrt(w))
  cat(n, dd, r, sum(!is.na(coef(f))) - 1, sprintf("%.17g", sum(ws * resid(f)^2)),
      sprintf("%.4g", sqrt(sum(rr^2) / sum(Xc[, 6]^2 * w))), "\n")
}
one(4000, 6, 1e-7)
one(4000, 6, 4e-7)
one(12000, 6, 4e-7)
one(40000, 8, 4e-7)
