// correlate: the blocks to the byte, correlations and covariances against R, weights, and the coefficients of a fit.
#include <string>

#include "data/missing.h"
#include "engine/results.h"
#include "test_support.h"

namespace {

class CorrelateTest : public DataTest {
protected:
    // n = 1..9; x1 = n, x2 = mod(7n, 5), x3 = x1 x2 - 3, c constant,
    // x5 = sqrt(n), w = mod(n, 3) + 1.
    void nine() {
        ASSERT_EQ(run("set obs 9"), 0);
        ASSERT_EQ(run("gen x1 = _n"), 0);
        ASSERT_EQ(run("gen x2 = mod(_n*7, 5)"), 0);
        ASSERT_EQ(run("gen x3 = x1*x2 - 3"), 0);
        ASSERT_EQ(run("gen c = 4"), 0);
        ASSERT_EQ(run("gen x5 = sqrt(_n)"), 0);
        ASSERT_EQ(run("gen w = mod(_n,3)+1"), 0);
        take();
    }
    static double r(const char* name) { return res_find_r(name) ? res_fetch_double() : -999; }
};

// R: n <- 1:9; x1 <- n; x2 <- (n*7) %% 5; x3 <- x1*x2 - 3; x5 <- sqrt(n)
//    cor(cbind(x1,x2,x3,x5)): x3,x1 0.671806432978489; x3,x2 0.684134184773823;
//    x5,x1 0.989788970767266; x5,x2 -0.0271655677931325; x5,x3 0.643005326417970
TEST_F(CorrelateTest, CorrelationsAndConstantVariable) {
    nine();
    EXPECT_EQ(run("correlate x3 x1 x2 c x5"), 0);
    EXPECT_EQ(take(),
              "(obs=9)\n"
              "         |       x3       x1       x2        c       x5\n"
              "---------+---------------------------------------------\n"
              "      x3 |   1.0000\n"
              "      x1 |   0.6718   1.0000\n"
              "      x2 |   0.6841   0.0000   1.0000\n"
              "       c |        .        .        .        .\n"
              "      x5 |   0.6430   0.9898  -0.0272        .   1.0000\n"
              "\n");
    EXPECT_EQ(r("N"), 9);
    EXPECT_NEAR(r("rho"), 0.671806432978489, 1e-12);
    EXPECT_EQ(g_result[1], 9);
    EXPECT_EQ(g_result[3], 1);
    EXPECT_NEAR(g_result[4], 0.671806432978489, 1e-12);
    // A constant first variable: its standard deviation is 0.
    EXPECT_EQ(run("correlate c x1"), 0);
    EXPECT_EQ(r("rho"), MISSING);
    EXPECT_EQ(g_result[3], MISSING);
}

// R: wr <- w * 9 / sum(w); mw <- function(v) sum(wr*v)/sum(wr)
//    wc <- function(a,b) sum(wr*(a-mw(a))*(b-mw(b)))/8
//    wc(x1,x1) = 7.28125; wc(x1,x2) = -0.90625; wc(x2,x2) = 2.40625
TEST_F(CorrelateTest, WeightedCovariances) {
    nine();
    EXPECT_EQ(run("correlate x1 x2 [aw=w], covariance"), 0);
    EXPECT_EQ(take(),
              "(sum of wgt is   1.8000e+01)\n"
              "(obs=9)\n"
              "         |       x1       x2\n"
              "---------+------------------\n"
              "      x1 |  7.28125\n"
              "      x2 |  -.90625  2.40625\n"
              "\n");
    EXPECT_DOUBLE_EQ(r("Var_1"), 7.28125);
    EXPECT_DOUBLE_EQ(r("cov_12"), -0.90625);
    EXPECT_DOUBLE_EQ(r("Var_2"), 2.40625);
    EXPECT_EQ(g_result[4], r("cov_12"));
    // Frequency weights: x1 repeated w times; R: var(rep(1:9, w)) = 6.85294117647059
    EXPECT_EQ(run("correlate x1 x2 [fw=w], cov"), 0);
    EXPECT_EQ(r("N"), 18);
    EXPECT_NEAR(r("Var_1"), 6.85294117647059, 1e-12);
}

TEST_F(CorrelateTest, BlocksOfSevenAndWrap) {
    nine();
    for (int k = 6; k <= 9; ++k) ASSERT_EQ(run("gen v" + std::to_string(k) + " = _n^" + std::to_string(k - 4)), 0);
    take();
    EXPECT_EQ(run("correlate x1 x2 x3 x5 v6 v7 v8 v9 w"), 0);
    const std::string out = take();
    // The second block holds columns 8 and 9, rows 8 and 9 only.
    const std::string second =
        "         |       v9        w\n"
        "---------+------------------\n"
        "      v9 |   1.0000\n";
    const size_t at = out.find(second);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find("       w |", at + second.size()), at + second.size()) << out;
    EXPECT_EQ(run("correlate x1 x2 x3 x5 v6 v7 v8 v9 w, wrap"), 0);
    EXPECT_NE(take().find("---------+" + std::string(81, '-') + "\n"), std::string::npos);
}

TEST_F(CorrelateTest, NoObservations) {
    nine();
    EXPECT_EQ(run("correlate x1 x2 if x1 > 20"), 2000);
    EXPECT_EQ(r("N"), 0);
    EXPECT_EQ(g_result[1], 0);
}

// R: f <- lm(x3 ~ x1 + x2); V <- vcov(f)[c(2,3,1), c(2,3,1)]
//    V: x1,x1 0.186111111111111; cons,x1 -0.930555555555555; cons,cons 9.438492063492056
//    cov2cor(V): cons,x1 -0.702109497499409; cons,x2 -0.612851413035896
TEST_F(CorrelateTest, CoefficientsOfRegress) {
    nine();
    ASSERT_EQ(run("quietly regress x3 x1 x2"), 0);
    take();
    EXPECT_EQ(run("correlate, _coef"), 0);
    EXPECT_EQ(take(),
              "         |       x1       x2    _cons\n"
              "---------+---------------------------\n"
              "      x1 |   1.0000\n"
              "      x2 |   0.0000   1.0000\n"
              "   _cons |  -0.7021  -0.6129   1.0000\n"
              "\n");
    EXPECT_EQ(run("correlate, _coef covariance"), 0);
    EXPECT_NEAR(r("Var_1"), 0.186111111111111, 1e-12);
    EXPECT_NEAR(r("Var_2"), 0.717857142857142, 1e-12);
    EXPECT_NEAR(r("cov_12"), 0, 1e-12);
    // Options of the data alone are refused with _coef.
    EXPECT_EQ(run("correlate, _coef means"), 198);
    ASSERT_EQ(run("discard"), 0);
    EXPECT_EQ(run("correlate, _coef"), 301);
}

}  // namespace
