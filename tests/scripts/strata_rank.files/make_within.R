# R's kept columns and fits for within_raw.csv, into within.csv (Rscript make_within.R).
# Kept: qr(U, tol=1e-7) on the covariates centred within the strata or
# groups (weighted) and scaled to unit length. Fit: coxph (breslow) or
# clogit (exact) on the kept columns, made on the orthonormal columns of
# their QR and mapped back (coxph's own steps lose the digits of a
# near-span column), with ll, b and se.
library(survival)
D <- read.csv("within_raw.csv", colClasses="numeric")
D$k1 <- D$k2 <- D$k3 <- D$ll <- D$b1 <- D$b2 <- D$b3 <- D$s1 <- D$s2 <- D$s3 <- NA
for (k in unique(D$design)) {
  at <- D$design == k
  S <- D[at, ]
  X <- as.matrix(S[, c("x1", "x2", "x3")])
  U <- X - apply(X, 2, function(v) ave(v * S$w, S$g) / ave(S$w, S$g))
  Uw <- U * sqrt(S$w)
  len <- sqrt(colSums(Uw^2)); Us <- sweep(Uw, 2, ifelse(len > 0, len, 1), "/")
  q <- qr(Us, tol = 1e-7); kept <- sort(q$pivot[seq_len(q$rank)])
  Xk <- U[, kept, drop = FALSE]
  qx <- qr(Xk * sqrt(S$w)); Rm <- qr.R(qx) / sqrt(nrow(Xk)); Ri <- backsolve(Rm, diag(ncol(Xk)))
  Q <- Xk %*% Ri
  ctl <- coxph.control(eps = 1e-12, toler.chol = 1e-14, iter.max = 200)
  m <- if (S$kind[1] == 1) coxph(Surv(S$t, S$d) ~ Q + strata(S$g), weights = S$w, ties = "breslow", control = ctl)
       else clogit(S$d ~ Q + strata(S$g), method = "exact", control = ctl)
  b <- as.vector(Ri %*% coef(m)); V <- Ri %*% vcov(m) %*% t(Ri)
  bb <- c(0, 0, 0); s <- c(0, 0, 0); bb[kept] <- b; s[kept] <- sqrt(diag(V))
  D$k1[at] <- 1 %in% kept; D$k2[at] <- 2 %in% kept; D$k3[at] <- 3 %in% kept
  D$ll[at] <- m$loglik[2]
  D$b1[at] <- bb[1]; D$b2[at] <- bb[2]; D$b3[at] <- bb[3]
  D$s1[at] <- s[1]; D$s2[at] <- s[2]; D$s3[at] <- s[3]
  cat(k, kept, "rem3", abs(qr.R(qr(Us, tol = 0))[3, 3]), "ll", format(m$loglik[2], digits = 17), "\n")
}
D$k1 <- 1 * D$k1; D$k2 <- 1 * D$k2; D$k3 <- 1 * D$k3
for (v in names(D)) D[[v]] <- sprintf("%.17g", D[[v]])
write.csv(D, "within.csv", row.names = FALSE, quote = FALSE)
