set.seed(3); n <- 30
x <- rnorm(n); z <- rnorm(n); y <- 1 + x + rnorm(n)
d <- data.frame(y=y, x=x)
for (s in c(8e5, 1e6, 3e6)) { zz <- z; zz[7] <- s; d[[paste0("z", format(s, scientific=TRUE))]] <- zz }
names(d) <- c("y","x","za","zb","zc")
d$d7 <- as.numeric(seq_len(n) == 7)
write.table(format(d, digits=17), "lev.csv", sep=",", row.names=FALSE, quote=FALSE)
options(digits=17)
for (v in c("za","zb","zc")) { m <- lm(as.formula(paste("y ~ x +", v)), d); h <- hatvalues(m)
  cat(v, sprintf("%.17g %.17g %.17g", 1 - h[7], rstandard(m)[7], rstandard(m)[1]), "\n") }
m <- lm(y ~ x + d7, d); cat("d7", hatvalues(m)[7], "\n")
