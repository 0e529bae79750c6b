# Writes near.csv for anova_rss_near.do: 60 observations, a factor g of 4
# levels, x1 = 1e8 + u, x2 = 1e6 + 1000 u + 1e-3 v (its part off the span
# of x1 and the constant 1e-6 of its length), x3 and y, and a weight
# w = 1 + (i mod 3). exact_near.py gives the least-squares minima.
set.seed(118)
n <- 60
g <- 1 + (seq_len(n) %% 4)
u <- rnorm(n); v <- rnorm(n); x3 <- rnorm(n)
d <- data.frame(y = u + g + x3 + rnorm(n), g = g, x1 = 1e8 + u, x2 = 1e6 + 1000 * u + 1e-3 * v, x3 = x3,
                w = 1 + (seq_len(n) %% 3))
write.csv(format(d, digits = 17), "near.csv", row.names = FALSE, quote = FALSE)
