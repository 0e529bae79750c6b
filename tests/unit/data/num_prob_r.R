# Reference values of the gamma and t distribution functions from R, for
# tests/unit/test_num_prob_sweep.cpp. Run: Rscript num_prob_r.R > num_prob_r.txt
# Lines: kind, two arguments, R's value, at 17 significant digits.
#   P  a x   pgamma(x, a)                  lower tail
#   Q  a x   pgamma(x, a, lower = FALSE)   upper tail
#   C  df x  pchisq(x, df, lower = FALSE)
#   IP a p   qgamma(p, a)
#   IC df p  qchisq(p, df, lower = FALSE)
#   IT df p  the t with P(|T| <= t) = p: qt((1 - p)/2, df, lower = FALSE),
#            or p / (2 dt(0, df)) where p is too small for 1 - p to keep it.
#            Beyond t = 1, qt's value is refined by uniroot on ln t against
#            pt(t, df, lower = FALSE, log.p = TRUE): below one degree of
#            freedom qt is off by up to a factor 10 in the far tail.
set.seed(121)
f <- function(v) formatC(v, digits = 17, format = "g")
out <- function(kind, u, v, w) {
  ok <- is.finite(w) & w >= 1e-300 & w < Inf
  if (any(ok)) cat(paste(kind, f(u[ok]), f(v[ok]), f(w[ok])), sep = "\n")
}
n <- 1200
a <- 10^runif(n, -8, 15)
lt <- 10^runif(n, -300, log10(0.5))
side <- runif(n) < 0.5
x <- ifelse(side, qgamma(lt, a), qgamma(lt, a, lower.tail = FALSE))
x <- as.numeric(f(x))
ok <- is.finite(x) & x > 0
a <- a[ok]; x <- x[ok]
out("P", a, x, pgamma(x, a))
out("Q", a, x, pgamma(x, a, lower.tail = FALSE))
# Across a = 1000 and near the mode for large a.
a2 <- 10^runif(400, 2.5, 3.5)
x2 <- as.numeric(f(a2 * exp(rnorm(400, 0, 3 / sqrt(a2)))))
out("P", a2, x2, pgamma(x2, a2))
out("Q", a2, x2, pgamma(x2, a2, lower.tail = FALSE))
df <- 10^runif(300, -4, 3)
x3 <- as.numeric(f(10^runif(300, -6, 3)))
out("C", df, x3, pchisq(x3, df, lower.tail = FALSE))
a4 <- 10^runif(500, -3, 12)
p4 <- 10^runif(500, -300, log10(0.5))
out("IP", a4, p4, qgamma(p4, a4))
df5 <- 10^runif(300, -3, 7)
p5 <- 10^runif(300, -300, log10(0.5))
out("IC", df5, p5, qchisq(p5, df5, lower.tail = FALSE))
# invt: the upper side as 1 - p = q, and the central side.
df6 <- 10^runif(400, -1.3, 12)
q6 <- 10^runif(400, -16, log10(0.5))
p6 <- as.numeric(f(1 - q6))
refine <- function(t, df, q) {
  if (!(t > 1) || !is.finite(t)) return(t)
  g <- function(u) pt(exp(u), df, lower.tail = FALSE, log.p = TRUE) - log(q / 2)
  lo <- log(t) - 2
  hi <- log(t) + 2
  while (g(lo) < 0) lo <- lo - 2
  while (g(hi) > 0) hi <- hi + 2
  exp(uniroot(g, c(lo, hi), tol = 1e-15 * abs(log(t)) + 1e-300, maxiter = 2000)$root)
}
t6 <- qt((1 - p6) / 2, df6, lower.tail = FALSE)
t6 <- mapply(refine, t6, df6, 1 - p6)
out("IT", df6, p6, t6)
df7 <- 10^runif(300, -1.3, 12)
p7 <- 10^runif(300, -300, log10(0.5))
t7 <- ifelse(p7 > 1e-6, qt((1 - p7) / 2, df7, lower.tail = FALSE), p7 / (2 * dt(0, df7)))
t7 <- mapply(refine, t7, df7, 1 - p7)
out("IT", df7, p7, t7)
