# R's reference for anova_near_tol.do. c1.csv to c4.csv hold the four
# designs as the do-file makes them (g w x1 z x2 y, written by
# outsheet with the format %24.17g). Prints the columns lm keeps on the
# centred columns, the residual sum of squares with the weights scaled to
# sum to the count, and x2's remainder after the others relative to its
# length.
for (f in c("c1", "c2", "c3", "c4")) {
  d <- read.csv(paste0(f, ".csv"))
  w <- d$w; n <- nrow(d)
  X <- cbind(gd2 = 1 * (d$g == 2), gd3 = 1 * (d$g == 3), gd4 = 1 * (d$g == 4), x1 = d$x1, z = d$z, x2 = d$x2)
  Xc <- sweep(X, 2, colSums(X * w) / sum(w))
  fit <- lm(d$y ~ Xc, weights = w)
  ws <- w * n / sum(w)
  sw <- sqrt(w); r <- qr.resid(qr(Xc[, 1:5] * sw), Xc[, 6] * sw)
  cat(f, sum(!is.na(coef(fit))) - 1, sprintf("%.17g", sum(ws * resid(fit)^2)),
      sprintf("%.3g", sqrt(sum(r^2) / sum((Xc[, 6] * sw)^2))), "\n")
}
