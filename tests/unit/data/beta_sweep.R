# Writes beta_sweep.csv, the seeded sweep of the incomplete beta family that
# test_num_beta.cpp reads. Run from this folder: Rscript beta_sweep.R
# Columns: function, three arguments in the order of the language function,
# the value, and its complement (1 - value, computed as its own tail; for
# invbinomial 1 - p, the quantile of the mirrored beta distribution).
set.seed(121)
out <- list()
add <- function(f, a1, a2, a3, v, vc) {
  out[[length(out) + 1]] <<- sprintf("%s,%.17g,%.17g,%.17g,%.17g,%.17g", f, a1, a2, a3, v, vc)
}
# A tail probability: log-uniform from 1e-300 to 1/2, or uniform on (0, 1/2).
tailp <- function() if (runif(1) < 0.5) 10^runif(1, -300, log10(0.5)) else runif(1, 0, 0.5)
shape <- function() {
  u <- runif(1)
  if (u < 0.4) 10^runif(1, -3, 3)          # ordinary
  else if (u < 0.8) 10^runif(1, 3, 6.5)    # large
  else 10^runif(1, 6.5, 17)                # huge
}

# ibeta(a, b, x) = pbeta(x, a, b), x placed in either tail.
n_ib <- 0
while (n_ib < 600) {
  a <- shape(); b <- shape(); lower <- runif(1) < 0.5
  x <- qbeta(tailp(), a, b, lower.tail = lower)
  if (!is.finite(x) || x <= 0 || x >= 1) next
  v <- pbeta(x, a, b); vc <- pbeta(x, a, b, lower.tail = FALSE)
  if (v == 0 || vc == 0) next
  add("ibeta", a, b, x, v, vc); n_ib <- n_ib + 1
}

# Binomial(n, k, p) = P(X >= k) = pbinom(k - 1, n, p, lower.tail = FALSE).
n_bi <- 0
while (n_bi < 600) {
  n <- floor(10^runif(1, 0, 17)); p <- if (runif(1) < 0.7) runif(1) else 10^runif(1, -12, 0)
  lower <- runif(1) < 0.5
  k <- qbinom(tailp(), n, p, lower.tail = lower) + 1
  if (!is.finite(k) || k < 1 || k > n) next
  v <- pbinom(k - 1, n, p, lower.tail = FALSE); vc <- pbinom(k - 1, n, p)
  if (v == 0 || vc == 0) next
  add("Binomial", n, k, p, v, vc); n_bi <- n_bi + 1
}

# invbinomial(n, k, P): for P <= 1/2 the p with P(X >= k) = P, the P
# quantile of beta(k, n - k + 1); above, the p with P(X >= k + 1) = P, the
# upper 1 - P quantile of beta(k + 1, n - k).
n_iv <- 0
while (n_iv < 400) {
  n <- floor(10^runif(1, 0.5, 7)); k <- floor(runif(1, 1, n)); P <- tailp()
  if (runif(1) < 0.5) {
    p <- qbeta(P, k, n - k + 1); pc <- qbeta(P, n - k + 1, k, lower.tail = FALSE)
  } else {
    P <- 1 - P
    p <- qbeta(1 - P, k + 1, n - k, lower.tail = FALSE); pc <- qbeta(1 - P, n - k, k + 1)
  }
  if (P <= 0 || P >= 1 || p <= 0 || p >= 1) next
  add("invbinomial", n, k, P, p, pc); n_iv <- n_iv + 1
}

# tprob(df, t) = 2 P(T > |t|).
n_t <- 0
while (n_t < 200) {
  df <- 10^runif(1, -1, 17); t <- qt(tailp() / 2, df, lower.tail = FALSE)
  if (!is.finite(t)) next
  v <- 2 * pt(t, df, lower.tail = FALSE); vc <- pt(t, df) - pt(-t, df)
  if (v == 0) next
  add("tprob", df, t, 0, v, vc); n_t <- n_t + 1
}

# fprob(df1, df2, F) = P(F(df1, df2) > F).
n_f <- 0
while (n_f < 200) {
  d1 <- 10^runif(1, -1, 7); d2 <- 10^runif(1, -1, 7); lower <- runif(1) < 0.5
  f <- qf(tailp(), d1, d2, lower.tail = lower)
  if (!is.finite(f) || f <= 0) next
  v <- pf(f, d1, d2, lower.tail = FALSE); vc <- pf(f, d1, d2)
  if (v == 0 || vc == 0) next
  add("fprob", d1, d2, f, v, vc); n_f <- n_f + 1
}
writeLines(unlist(out), "beta_sweep.csv")
