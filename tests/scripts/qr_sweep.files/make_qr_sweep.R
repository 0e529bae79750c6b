# The random designs of qr_sweep.do: Rscript make_qr_sweep.R writes
# qr_sweep.csv (the arguments give the seed, the number of designs, the
# largest n, the file and the share of fits without a constant that are
# given dummies spanning the constant; the test's file is made with the
# defaults). Seeded designs that stress the column decision: chains of
# near-span columns (each 1e-3..1e-6 from the span of those before), exact
# and proportional pairs, dummies, columns of one value, shifts to 1e10 of
# the spread, scales 1e-8..1e8, with and without a constant, n 30..nmax,
# [fw]/[aw]. A sixth argument names a file for each design's n and remainders.
# R's kept set: qr(U, tol = 1e-7, LAPACK = FALSE)$pivot[1:rank] on the
# columns as the fit uses them (sqrt(w) applied, centred where the model has
# a constant or the columns span it, unit length). Designs where some
# column's remainder (after the kept columns before it) is within a factor of
# 10 of 1e-7 are skipped.
args <- commandArgs(TRUE)
seed <- if (length(args) >= 1) as.integer(args[1]) else 5
nd <- if (length(args) >= 2) as.integer(args[2]) else 70
nmax <- if (length(args) >= 3) as.integer(args[3]) else 120
out_file <- if (length(args) >= 4) args[4] else "qr_sweep.csv"
span_share <- if (length(args) >= 5) as.numeric(args[5]) else 0
set.seed(seed)
tol <- 1e-7
K <- 8
wmean <- function(x, w) sum(w * x) / sum(w)
ctr <- function(x, w) { r <- x - wmean(x, w); r - wmean(r, w) }
unitise <- function(M) { s <- sqrt(colSums(M^2)); M %*% diag(ifelse(s > 0, 1 / s, 0), ncol(M)) }
# remainder of each column after the kept columns before it (twice
# orthogonalised), and the kept set by R's limited pivoting
remainders <- function(U) {
  k <- ncol(U); rem <- numeric(k); kept <- logical(k)
  for (j in 1:k) {
    v <- U[, j]
    if (sum(v^2) == 0) { rem[j] <- 0; next }
    if (any(kept)) {
      Q <- qr.Q(qr(U[, kept, drop = FALSE], LAPACK = FALSE))
      for (it in 1:2) v <- v - Q %*% crossprod(Q, v)
    }
    rem[j] <- sqrt(sum(v^2))
    kept[j] <- rem[j] > tol
  }
  list(rem = rem, kept = kept)
}
rows <- list(); info <- list(); d <- 0; tries <- 0; skipped <- 0
while (d < nd) {
  tries <- tries + 1
  n <- if (runif(1) < 0.9) sample(30:80, 1) else sample(101:nmax, 1)
  cons <- runif(1) < 0.55
  wt <- sample(0:2, 1, prob = c(0.5, 0.25, 0.25))
  w <- switch(wt + 1, rep(1, n), sample(1:4, n, replace = TRUE), runif(n, 0.2, 3))
  k <- sample(3:K, 1)
  X <- matrix(0, n, k)
  g <- sample(1:4, n, replace = TRUE)
  span_dummies <- !cons && runif(1) < span_share
  types <- character(k)
  for (j in 1:k) {
    type <- sample(c("norm", "norm", "near", "near", "near", "exact", "prop", "one", "dummy"), 1)
    if (j == 1 && type %in% c("near", "exact", "prop")) type <- "norm"
    types[j] <- type
    X[, j] <- switch(type,
      norm = rnorm(n),
      exact = { i <- sample(1:(j - 1), min(2, j - 1)); X[, i, drop = FALSE] %*% c(1.5, -2)[seq_along(i)] },
      prop = 1000 * X[, sample(1:(j - 1), 1)],
      near = {
        i <- sample(1:(j - 1), sample(1:min(3, j - 1), 1))
        v <- X[, i, drop = FALSE] %*% rnorm(length(i))
        vc <- if (cons || span_dummies) v - mean(v) else v
        v + 10^-runif(1, 3, 6) * sqrt(sum(vc^2) / n) * rnorm(n)
      },
      one = rep(sample(c(3e-7, 0.1, 1, 123456.789), 1), n),
      dummy = as.numeric(g == sample(1:4, 1)))
  }
  if (span_dummies) {
    # the four levels of g in place of some columns: they span the constant
    at <- sort(sample(1:k, min(4, k)))
    if (length(at) == 4) for (l in 1:4) { X[, at[l]] <- as.numeric(g == l); types[at[l]] <- "dummy" }
  }
  # scales, then shifts where the model's space holds the constant
  for (j in 1:k) if (runif(1) < 0.3) X[, j] <- X[, j] * 10^runif(1, -8, 8)
  if (cons || span_dummies)
    for (j in 1:k) if (runif(1) < 0.3 && sd(X[, j]) > 0 && types[j] != "dummy")
      X[, j] <- X[, j] + 10^sample(c(3, 6, 8, 10), 1) * sd(X[, j]) * sample(c(-1, 1), 1)
  # the stored values (17 digits round trip)
  X <- matrix(as.numeric(sprintf("%.17g", X)), n)
  sw <- sqrt(w)
  spans <- FALSE
  if (!cons) {
    # does a column of ones lie within tol of the columns' span (as they stand)?
    Ur <- unitise(sw * X)
    one <- sw / sqrt(sum(w))
    rr <- remainders(cbind(Ur, one))
    Q <- qr.Q(qr(Ur[, rr$kept[1:k], drop = FALSE]))
    v <- one; for (it in 1:2) v <- v - Q %*% crossprod(Q, v)
    ones_left <- sqrt(sum(v^2))
    if (ones_left > tol / 10 && ones_left < tol * 10) { skipped <- skipped + 1; next }
    spans <- ones_left <= tol
  }
  if (cons || spans) {
    Xc <- apply(X, 2, ctr, w = w)
    U <- unitise(sw * Xc)
  } else {
    U <- unitise(sw * X)
  }
  rr <- remainders(U)
  if (any(rr$rem > tol / 10 & rr$rem < tol * 10)) { skipped <- skipped + 1; next }
  kept <- rr$kept
  carrier <- 0
  if (spans) {
    # the first column set aside about the means whose part along the
    # constant, beyond what the kept columns bring, exceeds tol of its length
    for (j in which(!kept)) {
      a <- if (any(kept)) qr.coef(qr(sw * Xc[, kept, drop = FALSE]), sw * Xc[, j]) else numeric(0)
      a[is.na(a)] <- 0
      dd <- wmean(X[, j], w) - sum(apply(X[, kept, drop = FALSE], 2, wmean, w = w) * a)
      ratio <- abs(dd) * sqrt(sum(w)) / sqrt(sum(w * X[, j]^2))
      if (ratio > tol / 10 && ratio < tol * 10) { carrier <- -1; break }
      if (ratio > tol) { carrier <- j; kept[j] <- TRUE; break }
    }
    if (carrier < 0) { skipped <- skipped + 1; next }
  }
  # the reference's own check: R's QR at tol 1e-7 keeps the same set
  q <- qr(U, tol = tol, LAPACK = FALSE)
  rkept <- logical(k); rkept[q$pivot[seq_len(q$rank)]] <- TRUE
  if (!spans && !all(rkept == rr$kept)) { skipped <- skipped + 1; next }
  # the smallest remainder of a kept column (how hard the design is)
  minrem <- min(c(1, rr$rem[rr$kept]))
  kept_idx <- which(kept)
  eta <- if (length(kept_idx)) { Z <- U[, rr$kept, drop = FALSE] * sqrt(n); drop(Z %*% rnorm(ncol(Z), 0, 0.5 / sqrt(ncol(Z)))) } else rep(0, n)
  y <- eta + rnorm(n)
  yb <- as.numeric(runif(n) < plogis(eta))
  d <- d + 1
  Xf <- matrix(NA_real_, n, K); Xf[, 1:k] <- X
  rows[[d]] <- data.frame(design = d, k = k, cons = as.integer(cons), wt = wt, w = w, y = y, yb = yb, Xf,
                          want = if (any(kept)) paste(paste0("x", which(kept)), collapse = " ") else "")
  info[[d]] <- data.frame(design = d, n = n, spans = spans, minrem = minrem,
                          rems = paste(sprintf("%s:%.2g", types, rr$rem), collapse = " "))
}
all <- do.call(rbind, rows)
names(all)[8:(7 + K)] <- paste0("x", 1:K)
num <- setdiff(names(all), "want")
txt <- as.data.frame(lapply(all[num], function(v) ifelse(is.na(v), "", sprintf("%.17g", v))), stringsAsFactors = FALSE)
txt$want <- all$want
write.table(txt, out_file, sep = ",", row.names = FALSE, col.names = names(txt), quote = FALSE)
inf <- do.call(rbind, info)
if (length(args) >= 6) write.csv(inf, args[6], row.names = FALSE)   # n and remainders by design
cat(sprintf("designs %d, tried %d, skipped in the band %d, rows %d\n", d, tries, skipped, nrow(all)))
cat("smallest remainder of a kept column, by design:\n")
print(table(cut(inf$minrem, c(0, 1e-6, 1e-5, 1e-4, 1e-3, 1.1))))
