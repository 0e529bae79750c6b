# Writes prob_sweep.csv, the seeded sweep of the probability functions that
# test_num_prob_sweep.cpp reads. Run from this folder: Rscript prob_sweep.R
# Lines: function, three arguments in the order of the language function
# (0 where it takes two), R's value, and the smaller tail it is judged by:
# for a probability the smaller of the value and its complement (each from
# R as its own tail), for an inverse the value itself.
# Parameters are log-uniform from 1e-300 to 1e17 (with an ordinary range
# weighted in), tails log-uniform from 1e-300 to 1/2 or uniform, either side.
# Kept only where R's value is a normal double.
set.seed(20261218)
N <- 15000
out <- character(0)
# The first KEEP rows of each function whose value is a normal double. The
# sweep was run at KEEP 5000 (55,000 rows); the file kept beside the test
# holds the first 500 of each, the same rows.
KEEP <- 500
add <- function(f, a1, a2, a3, v, tail) {
  ok <- which(!is.na(v) & !is.na(tail) & is.finite(v) & is.finite(tail) & tail >= 1e-300 & abs(v) >= 1e-300)
  ok <- head(ok, KEEP)
  out <<- c(out, sprintf("%s,%.17g,%.17g,%.17g,%.17g,%.17g", f, a1, a2, a3, v, tail)[ok])
  length(ok)
}
param <- function(n) {
  u <- runif(n)
  ifelse(u < 0.4, 10^runif(n, -2, 3), ifelse(u < 0.7, 10^runif(n, 3, 17), 10^runif(n, -300, -2)))
}
tailp <- function(n) ifelse(runif(n) < 0.5, 10^runif(n, -300, log10(0.5)), runif(n, 0, 0.5))
side <- function(n) runif(n) < 0.5
# The root of the log of a tail: g(ln x) = 0, g falling or rising, from a
# start, by uniroot on a bracket widened until it holds the root. R's
# quantile functions are the start only: some are off by digits in far
# tails and at extreme parameters, the distribution functions are not.
polish <- function(g, x0) {
  if (is.na(x0) || !is.finite(x0) || x0 <= 0) return(NA)
  u <- log(x0); d <- 1e-6 * max(1, abs(u))
  lo <- u - d; hi <- u + d
  differ <- function() { s <- sign(g(lo)) * sign(g(hi)); !is.na(s) && s <= 0 }
  for (i in 1:60) { if (differ()) break; lo <- lo - d; hi <- hi + d; d <- 2 * d }
  if (!differ()) return(NA)
  r <- tryCatch(uniroot(g, c(lo, hi), tol = 1e-14 * max(1, abs(u)), maxiter = 1000)$root, error = function(e) NA)
  # Kept only where R's own distribution function meets the target there
  # to 1e-10 (g is a difference of logarithms).
  if (is.na(r) || !is.finite(g(r)) || abs(g(r)) > 1e-10) return(NA)
  exp(r)
}
count <- c()

# tprob(df, t) = 2 P(T > |t|); its complement P(|T| < t) = pbeta(t^2/(df + t^2), 1/2, df/2).
df <- param(N); q <- tailp(N); up <- side(N)
t <- ifelse(up, qt(q / 2, df, lower.tail = FALSE), qt(0.5 + q / 2, df))
t2 <- t * t
v <- 2 * pt(t, df, lower.tail = FALSE)
vc <- pbeta(t2 / (df + t2), 0.5, df / 2)
count["tprob"] <- add("tprob", df, t, 0, v, pmin(v, vc))

# ibeta(a, b, x) = pbeta(x, a, b).
a <- param(N); b <- param(N); q <- tailp(N); low <- side(N)
x <- qbeta(q, a, b, lower.tail = low)
v <- pbeta(x, a, b); vc <- pbeta(x, a, b, lower.tail = FALSE)
count["ibeta"] <- add("ibeta", a, b, x, v, pmin(v, vc))

# Binomial(n, k, p) = P(X >= k) = pbinom(k - 1, n, p, lower.tail = FALSE).
n <- floor(10^runif(N, 0, 17)); p <- ifelse(runif(N) < 0.5, runif(N), 10^runif(N, -300, 0))
k <- qbinom(tailp(N), n, p, lower.tail = side(N)) + 1
k <- pmin(pmax(k, 1), n)
v <- pbinom(k - 1, n, p, lower.tail = FALSE); vc <- pbinom(k - 1, n, p)
count["Binomial"] <- add("Binomial", n, k, p, v, pmin(v, vc))

# invbinomial(n, k, P): for P <= 1/2 the p with P(X >= k) = P, the P
# quantile of beta(k, n - k + 1); above, the p with P(X >= k + 1) = P,
# that is the upper 1 - P quantile of beta(k + 1, n - k).
n <- floor(10^runif(N, 0.5, 17)); k <- floor(10^runif(N, 0, log10(n))); P <- tailp(N); hi <- side(N)
P <- ifelse(hi, 1 - P, P)
k <- pmin(k, n - 1)
p <- numeric(N)
for (i in 1:N) {
  if (!hi[i]) {
    g <- function(u) pbeta(exp(u), k[i], n[i] - k[i] + 1, log.p = TRUE) - log(P[i])
    p[i] <- polish(g, qbeta(P[i], k[i], n[i] - k[i] + 1))
  } else {
    g <- function(u) pbeta(exp(u), k[i] + 1, n[i] - k[i], lower.tail = FALSE, log.p = TRUE) - log(1 - P[i])
    p[i] <- polish(g, qbeta(1 - P[i], k[i] + 1, n[i] - k[i], lower.tail = FALSE))
  }
}
count["invbinomial"] <- add("invbinomial", n, k, P, p, ifelse(is.na(p), NA, p))

# fprob(df1, df2, F) = P(F(df1, df2) > F).
d1 <- param(N); d2 <- param(N); q <- tailp(N)
f <- qf(q, d1, d2, lower.tail = side(N))
v <- pf(f, d1, d2, lower.tail = FALSE); vc <- pf(f, d1, d2)
count["fprob"] <- add("fprob", d1, d2, f, v, pmin(v, vc))

# invfprob(df1, df2, p): the F with fprob = p, both tails.
d1 <- param(N); d2 <- param(N); q <- tailp(N); hi <- side(N)
P <- ifelse(hi, 1 - q, q)
fq <- numeric(N)
for (i in 1:N) {
  if (!hi[i]) g <- function(u) pf(exp(u), d1[i], d2[i], lower.tail = FALSE, log.p = TRUE) - log(P[i])
  else g <- function(u) pf(exp(u), d1[i], d2[i], log.p = TRUE) - log(1 - P[i])
  fq[i] <- polish(g, qf(P[i], d1[i], d2[i], lower.tail = FALSE))
}
count["invfprob"] <- add("invfprob", d1, d2, P, fq, fq)

# gammap(a, x) = pgamma(x, a); chiprob(df, x) = pchisq(x, df, lower.tail = FALSE).
a <- param(N); q <- tailp(N)
x <- qgamma(q, a, lower.tail = side(N))
v <- pgamma(x, a); vc <- pgamma(x, a, lower.tail = FALSE)
count["gammap"] <- add("gammap", a, x, 0, v, pmin(v, vc))
df <- param(N); q <- tailp(N)
x <- qchisq(q, df, lower.tail = side(N))
v <- pchisq(x, df, lower.tail = FALSE); vc <- pchisq(x, df)
count["chiprob"] <- add("chiprob", df, x, 0, v, pmin(v, vc))

# invgammap(a, p) = qgamma(p, a); invchi(df, p) = qchisq(p, df, lower.tail = FALSE).
a <- param(N); q <- tailp(N); hi <- side(N)
P <- ifelse(hi, 1 - q, q)
xq <- numeric(N)
for (i in 1:N) {
  if (!hi[i]) g <- function(u) pgamma(exp(u), a[i], log.p = TRUE) - log(P[i])
  else g <- function(u) pgamma(exp(u), a[i], lower.tail = FALSE, log.p = TRUE) - log(1 - P[i])
  xq[i] <- polish(g, qgamma(P[i], a[i]))
}
count["invgammap"] <- add("invgammap", a, P, 0, xq, xq)
df <- param(N); q <- tailp(N); hi <- side(N)
P <- ifelse(hi, 1 - q, q)
xq <- numeric(N)
for (i in 1:N) {
  if (!hi[i]) g <- function(u) pchisq(exp(u), df[i], lower.tail = FALSE, log.p = TRUE) - log(P[i])
  else g <- function(u) pchisq(exp(u), df[i], log.p = TRUE) - log(1 - P[i])
  xq[i] <- polish(g, qchisq(P[i], df[i], lower.tail = FALSE))
}
count["invchi"] <- add("invchi", df, P, 0, xq, xq)

# invt(df, p): the t with tprob(df, t) = 1 - p; for p <= 1/2 from the
# central probability pbeta(t^2/(df + t^2), 1/2, df/2), above from the tail.
df <- param(N); q <- tailp(N); hi <- side(N)
P <- ifelse(hi, 1 - q, q)
tq <- numeric(N)
for (i in 1:N) {
  if (!hi[i]) {
    g <- function(u) { t2 <- exp(2 * u); pbeta(df[i] / (df[i] + t2), df[i] / 2, 0.5, lower.tail = FALSE, log.p = TRUE) - log(P[i]) }
    x0 <- qbeta(P[i], 0.5, df[i] / 2)
    # Below this the central probability is 2 t dt(0, df) to double precision.
    if (x0 < 1e-24) tq[i] <- P[i] / (2 * dt(0, df[i]))
    else tq[i] <- polish(g, sqrt(df[i] * x0 / (1 - x0)))
  } else {
    g <- function(u) log(2) + pt(exp(u), df[i], lower.tail = FALSE, log.p = TRUE) - log(1 - P[i])
    tq[i] <- polish(g, qt((1 - P[i]) / 2, df[i], lower.tail = FALSE))
  }
}
count["invt"] <- add("invt", df, P, 0, tq, tq)

writeLines(out, "prob_sweep.csv")
print(count)
