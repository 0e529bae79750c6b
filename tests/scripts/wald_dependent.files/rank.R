# The constraint rows of wald_dependent.do: rows 1..19 s_i x_i with
# s_i = 10^(i mod 7 - 3), row 20 the sum of c_i x_i with c_i = 10^(3 - i mod 7)
# plus d x20; each row scaled to unit length, the rank of R's QR at 1e-7.
rows <- function(d) {
  L <- matrix(0, 20, 21)
  for (i in 1:19) { L[i, i] <- 10^(i %% 7 - 3); L[20, i] <- 10^(3 - i %% 7) }
  L[20, 20] <- d
  L
}
for (d in c(1e-4, 2e-4, 3e-4, 2e-3)) {
  L <- rows(d)
  U <- L / sqrt(rowSums(L^2))
  b <- c((1:20) / 10, 1)
  h <- L %*% b
  cat(sprintf("d %g remainder %.4g rank %d\n", d, d / sqrt(sum(L[20, ]^2)), qr(t(U), tol = 1e-7)$rank))
}
