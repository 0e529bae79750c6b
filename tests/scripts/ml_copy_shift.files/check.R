suppressMessages({library(MASS); library(nnet); library(survival)})
d <- read.csv("designs.csv")
res <- readLines("res.txt")
for (r in res) {
  f <- strsplit(r, " +")[[1]]
  des <- as.integer(f[2]); fit <- f[3]
  if (f[5] != "0" || fit == "huber") next
  ll <- as.numeric(f[7]); nn <- as.integer(f[9])
  kp <- which(f == "kept"); kept <- f[(kp + 1):length(f)]
  kept <- kept[grepl("^x[0-9]+$", kept)]
  dd <- d[d$design == des, ]
  X <- as.matrix(dd[, kept, drop = FALSE])
  X <- sweep(X, 2, colMeans(X))
  if (ncol(X) > 0) { q <- qr(X); Q <- qr.Q(q)[, seq_len(q$rank), drop = FALSE] * sqrt(nrow(X)); rk <- q$rank } else { Q <- matrix(0, nrow(X), 0); rk <- 0 }
  ref <- tryCatch(switch(fit,
    logit = as.numeric(logLik(glm(dd$yb ~ Q, family = binomial("logit"), control = list(epsilon = 1e-14, maxit = 200)))),
    probit = as.numeric(logLik(glm(dd$yb ~ Q, family = binomial("probit"), control = list(epsilon = 1e-14, maxit = 200)))),
    tobit = , cnreg = as.numeric(logLik(survreg(Surv(dd$yc, dd$cl == 0, type = "left") ~ Q, dist = "gaussian", control = survreg.control(rel.tolerance = 1e-13, maxiter = 200)))),
    ologit = as.numeric(logLik(polr(factor(dd$yo) ~ Q, method = "logistic", control = list(reltol = 1e-15, maxit = 5000)))),
    oprobit = as.numeric(logLik(polr(factor(dd$yo) ~ Q, method = "probit", control = list(reltol = 1e-15, maxit = 5000)))),
    mlogit = as.numeric(logLik(multinom(factor(dd$ym) ~ Q, reltol = 1e-15, maxit = 5000, trace = FALSE)))),
    error = function(e) NA)
  flag <- if (nn < 200) "SUBSET" else if (is.na(ref)) "RERR" else if (is.na(ll)) "MISSLL" else if (ll < ref - 1e-6) "WORSE" else if (ll > ref + 1e-6) "BETTER" else "ok"
  cat(sprintf("%d %s ll %.10f R %.10f diff %.3g rankR %d kept %d %s %s\n", des, fit, ll, ref, ll - ref, rk, length(kept), flag, if (grepl("QUEST", r)) "QUEST" else ""))
}
