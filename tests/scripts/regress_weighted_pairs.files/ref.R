# The data of regress_weighted_pairs.do, made by the same formulas, and lm's
# kept columns and residual sum of squares with the weights scaled to sum
# to the count (analytic weights as the fit takes them).
t <- 1:20000
u <- sin(t) + cos(3 * t) / 3
x1 <- ((t * 7919) %% 1000) / 8; x2 <- x1 + 1e10
x3 <- sin(2.5 * t); x4 <- 1000 * x3
y <- 2 * x1 / 125 - x3 + u
g <- (t * 13) %% 4; d1 <- 1*(g==0); d2 <- 1*(g==1); d3 <- 1*(g==2); d4 <- 1*(g==3); v <- d1 + d2
w <- 1 + t %% 3; ws <- w * length(t) / sum(w)
f <- function(fm) { m <- lm(fm, weights = ws); cat(deparse(fm), "NA:", names(coef(m))[is.na(coef(m))], sprintf("rss %.17g\n", sum(ws * resid(m)^2))) }
f(y ~ 0 + d1 + d2 + d3 + d4 + x3 + x4)
f(y ~ 0 + d1 + d2 + d3 + d4 + x1 + x2)
f(y ~ 0 + d1 + d2 + d3 + d4 + v + x3)
