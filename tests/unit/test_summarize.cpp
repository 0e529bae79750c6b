// summarize and _pctile: the table and detail block to the byte, r() against R, weights, and the percentile definitions.
#include <cmath>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "engine/results.h"
#include "test_support.h"

namespace {

class SummarizeTest : public DataTest {
protected:
    // x = 1..7, y = x^2 - 3 with y missing at 2, w = mod(_n, 3) + 1.
    void seven() {
        ASSERT_EQ(run("set obs 7"), 0);
        ASSERT_EQ(run("gen x = _n"), 0);
        ASSERT_EQ(run("gen y = x*x - 3"), 0);
        ASSERT_EQ(run("replace y = . in 2"), 0);
        ASSERT_EQ(run("gen w = mod(_n,3)+1"), 0);
        ASSERT_EQ(run("label var y \"y squared less three\""), 0);
        take();
    }
    static bool has(const char* name) { return res_find_r(name) != 0; }
    static double r(const char* name) { return has(name) ? res_fetch_double() : -999; }
};

// R: y <- c(-2, 6, 13, 22, 33, 46); x <- 1:7; w <- c(2,3,1,2,3,1,2)
//    mean(y) = 19.6666666666667; sd(y) = 17.7613813276633
//    aw <- function(v, w) { mu <- sum(w*v)/sum(w); N <- length(v)
//          c(mu, sqrt(sum(w*(v-mu)^2)/sum(w)*N/(N-1))) }
//    aw(x, w) = 3.85714285714286 2.15472901842834
//    aw(y, w[-2]) = 19.9090909090909 17.4613623052074
TEST_F(SummarizeTest, PlainTable) {
    seven();
    EXPECT_EQ(run("summarize x y"), 0);
    EXPECT_EQ(take(),
              "\n"
              "Variable |     Obs        Mean   Std. Dev.       Min        Max\n"
              "---------+-----------------------------------------------------\n"
              "       x |       7           4   2.160247          1          7  \n"
              "       y |       6    19.66667   17.76138         -2         46  \n");
    EXPECT_EQ(r("N"), 6);
    EXPECT_NEAR(r("sd"), 17.7613813276633, 1e-12);
    EXPECT_EQ(r("sum"), 118);
    EXPECT_EQ(g_result[5], -2);
    EXPECT_EQ(g_result[18], 118);
    EXPECT_EQ(run("summarize x y [aw=w]"), 0);
    EXPECT_EQ(take(),
              "\n"
              "Variable |     Obs       Weight        Mean   Std. Dev.       Min        Max\n"
              "---------+------------------------------------------------------------------\n"
              "       x |       7      14.0000    3.857143   2.154729          1          7  \n"
              "       y |       6      11.0000    19.90909   17.46136         -2         46  \n");
    EXPECT_EQ(r("N"), 6);
    EXPECT_EQ(r("sum_w"), 11);
    EXPECT_NEAR(r("mean"), 19.9090909090909, 1e-12);
    EXPECT_NEAR(r("sd"), 17.4613623052074, 1e-12);
    // An empty sample prints the count alone.
    EXPECT_EQ(run("summarize x if x > 10"), 0);
    EXPECT_EQ(take(),
              "\n"
              "Variable |     Obs        Mean   Std. Dev.       Min        Max\n"
              "---------+-----------------------------------------------------\n"
              "       x |       0\n");
}

// R: m <- function(v,k) mean((v-mean(v))^k)
//    m(y,3)/m(y,2)^1.5 = 0.298090388355798; m(y,4)/m(y,2)^2 = 1.85629862042503
//    quantile(y, c(.01,.05,.1,.25,.5,.75,.9,.95,.99), type=2) = -2 -2 -2 6 17.5 33 46 46 46
TEST_F(SummarizeTest, DetailBlock) {
    seven();
    EXPECT_EQ(run("summarize y, detail"), 0);
    EXPECT_EQ(take(),
              "\n"
              "                    y squared less three\n"
              "-------------------------------------------------------------\n"
              "      Percentiles      Smallest\n"
              " 1%           -2             -2\n"
              " 5%           -2              6\n"
              "10%           -2             13       Obs                   6\n"
              "25%            6             22       Sum of Wgt.           6\n"
              "\n"
              "50%         17.5                      Mean           19.66667\n"
              "                        Largest       Std. Dev.      17.76138\n"
              "75%           33             13\n"
              "90%           46             22       Variance       315.4667\n"
              "95%           46             33       Skewness       .2980904\n"
              "99%           46             46       Kurtosis       1.856299\n");
    EXPECT_NEAR(r("skewness"), 0.298090388355798, 1e-12);
    EXPECT_NEAR(r("kurtosis"), 1.85629862042503, 1e-12);
    EXPECT_NEAR(r("Var"), 17.7613813276633 * 17.7613813276633, 1e-9);
    const double p[] = {-2, -2, -2, 6, 17.5, 33, 46, 46, 46};
    const char* names[] = {"p1", "p5", "p10", "p25", "p50", "p75", "p90", "p95", "p99"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r(names[i]), p[i]) << names[i];
    EXPECT_EQ(g_result[16], -2);   // p1
    EXPECT_EQ(g_result[10], 17.5); // p50
    EXPECT_EQ(g_result[6], 46);    // max
}

// R: xf <- rep(1:7, c(2,3,1,2,3,1,2)); mean(xf) = 3.85714285714286
//    var(xf) = 4.28571428571429; m(xf,3)/m(xf,2)^1.5 = 0.0892389304572216
//    m(xf,4)/m(xf,2)^2 = 1.76276134122288
//    quantile(xf, c(.01,.05,.1,.25,.5,.75,.9,.95,.99), type=2) = 1 1 1 2 4 5 7 7 7
TEST_F(SummarizeTest, FrequencyWeightsAsRepeatedRows) {
    seven();
    EXPECT_EQ(run("summarize x [fw=w], detail"), 0);
    take();
    EXPECT_EQ(r("N"), 14);
    EXPECT_NEAR(r("Var"), 4.28571428571429, 1e-12);
    EXPECT_NEAR(r("skewness"), 0.0892389304572216, 1e-12);
    EXPECT_NEAR(r("kurtosis"), 1.76276134122288, 1e-12);
    const double p[] = {1, 1, 1, 2, 4, 5, 7, 7, 7};
    const char* names[] = {"p1", "p5", "p10", "p25", "p50", "p75", "p90", "p95", "p99"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r(names[i]), p[i]) << names[i];
    // The plain table gives the same variance.
    EXPECT_EQ(run("summarize x [fw=w]"), 0);
    EXPECT_NEAR(r("Var"), 4.28571428571429, 1e-12);
}

TEST_F(SummarizeTest, EdgeCases) {
    ASSERT_EQ(run("set obs 3"), 0);
    ASSERT_EQ(run("gen c = 5"), 0);
    ASSERT_EQ(run("gen w = _n - 1"), 0);
    take();
    // One observation: no variance.
    EXPECT_EQ(run("summarize c in 1, detail"), 0);
    EXPECT_EQ(r("N"), 1);
    EXPECT_EQ(r("mean"), 5);
    EXPECT_EQ(r("Var"), MISSING);
    EXPECT_EQ(r("skewness"), MISSING);
    // All values equal: variance 0, no skewness or kurtosis; with three
    // values the fourth smallest and largest are printed as ".".
    take();
    EXPECT_EQ(run("summarize c, detail"), 0);
    EXPECT_EQ(r("Var"), 0);
    EXPECT_EQ(r("kurtosis"), MISSING);
    const std::string out = take();
    EXPECT_NE(out.find("25%            5              .       Sum of Wgt.           3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("75%            5              .\n"), std::string::npos) << out;
    // A zero weight drops its observation; no observations in detail is a note.
    EXPECT_EQ(run("summarize c [fw=w]"), 0);
    EXPECT_EQ(r("N"), 3);      // weights 1 and 2
    take();
    EXPECT_EQ(run("summarize c if w > 5, detail"), 0);
    EXPECT_EQ(take(), "no observations\n");
    EXPECT_EQ(r("N"), 0);
    // Bad weights end the command.
    ASSERT_EQ(run("replace w = -1 in 3"), 0);
    EXPECT_EQ(run("capture summarize c [aw=w]"), 0);
    EXPECT_EQ(run("summarize c [aw=w]"), 402);
    ASSERT_EQ(run("replace w = 1.5 in 3"), 0);
    EXPECT_EQ(run("summarize c [fw=w]"), 401);
    take();
    // meanonly leaves no variance; with detail it is not an option.
    EXPECT_EQ(run("summarize c, meanonly"), 0);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(r("max"), 5);
    EXPECT_FALSE(has("Var"));
    EXPECT_EQ(run("summarize c, meanonly detail"), 198);
}

// Weights over many blocks of observations: a bad weight where the
// condition fails is passed over, the first bad weight where it holds ends
// the command with its code, and a missing or zero weight or a missing value
// drops the observation wherever it falls.
// python: obs = [n for n in range(1, 100) if n not in (10, 11, 12)]; w = 1 + n % 4
//    len(obs) = 96; sum_w = 241; sum(w*n) = 12414; mean = 12414/241 = 51.510373443983404
//    with Fraction: aweight Var = m2/sum_w*N/(N-1) = 808.7238921324937, fweight Var = m2/(sum_w-1) = 803.6342669432919
TEST_F(SummarizeTest, WeightsOverManyBlocks) {
    ASSERT_EQ(run("set obs 200"), 0);
    ASSERT_EQ(run("gen x = _n"), 0);
    ASSERT_EQ(run("gen w = 1 + mod(_n, 4)"), 0);
    ASSERT_EQ(run("replace w = -1 in 150"), 0);
    ASSERT_EQ(run("replace w = 2.5 in 100"), 0);
    ASSERT_EQ(run("replace w = . in 10"), 0);
    ASSERT_EQ(run("replace w = 0 in 11"), 0);
    ASSERT_EQ(run("replace x = . in 12"), 0);
    take();
    for (const char* kind : {"aw", "fw"}) {
        for (const char* form : {"", ", meanonly", ", detail"}) {
            const std::string cmd = std::string("summarize x [") + kind + "=w] if _n < 100" + form;
            EXPECT_EQ(run(cmd.c_str()), 0) << cmd;
            EXPECT_EQ(r("sum_w"), 241) << cmd;
            EXPECT_EQ(r("sum"), 12414) << cmd;
            EXPECT_NEAR(r("mean"), 51.510373443983404, 1e-13) << cmd;
            if (form[0] == 0) {
                EXPECT_NEAR(r("Var"), kind[0] == 'a' ? 808.7238921324937 : 803.6342669432919, 1e-10) << cmd;
            }
        }
    }
    take();
    // Observation 100's weight of 2.5 comes before 150's of -1.
    EXPECT_EQ(run("summarize x [fw=w], meanonly"), 401);
    EXPECT_NE(take().find("may not use noninteger frequency weights\n"), std::string::npos);
    EXPECT_EQ(run("summarize x [aw=w], meanonly"), 402);
    EXPECT_NE(take().find("negative weights encountered\n"), std::string::npos);
    EXPECT_EQ(run("summarize x [fw=w] if _n != 100, meanonly"), 402);
    EXPECT_NE(take().find("negative weights encountered\n"), std::string::npos);
}

TEST_F(SummarizeTest, ImportanceWeightVariance) {
    // m2 = sum w (x - 27/7)^2 with weights summing to 14 over 7 observations:
    // the table divides by sum_w - 1, the detail block takes m2 / sum_w
    // times N / (N - 1) as under every weight kind.
    seven();
    double m2 = 0;
    const double w[] = {2, 3, 1, 2, 3, 1, 2};
    for (int i = 0; i < 7; ++i) m2 += w[i] * (i + 1 - 54.0 / 14) * (i + 1 - 54.0 / 14);
    EXPECT_EQ(run("summarize x [iw=w]"), 0);
    EXPECT_NEAR(r("Var"), m2 / 13, 1e-12);
    EXPECT_EQ(run("summarize x [iw=w], detail"), 0);
    EXPECT_NEAR(r("Var"), m2 / 14 * 7 / 6, 1e-12);
}

TEST_F(SummarizeTest, PercentileDefinitions) {
    ASSERT_EQ(run("set obs 5"), 0);
    ASSERT_EQ(run("gen x = _n"), 0);
    ASSERT_EQ(run("gen w = 1"), 0);
    ASSERT_EQ(run("replace w = 3 in 1"), 0);
    take();
    struct Case {
        const char* args;
        std::vector<double> want;
    };
    const Case cases[] = {
        {"x in 1/4, p(50 25 10)", {}},   // refused: not ascending
        {"x in 1/4, p(10 25 50)", {1, 1.5, 2.5}},
        {"x in 1/4, p(10 25 50) altdef", {1, 1.25, 2.5}},
        {"x, nq(2)", {3}},
        {"x, p(50 50)", {3, 3}},
        {"x in 1/4 [fw=w], p(50)", {1.5}},    // weights 3 1 1 1: the target 3 is met at row 1 exactly
        {"x in 1/2 [aw=w], p(50)", {1}},      // weights 3 1: passes the target at row 1
    };
    for (const Case& c : cases) {
        const int rc = run(std::string("_pctile ") + c.args);
        if (c.want.empty()) {
            EXPECT_EQ(rc, 198) << c.args;
            continue;
        }
        ASSERT_EQ(rc, 0) << c.args;
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_DOUBLE_EQ(r(("r" + std::to_string(i + 1)).c_str()), c.want[i]) << c.args << " " << i;
    }
    ASSERT_EQ(run("replace w = 1"), 0);
    EXPECT_EQ(run("_pctile x in 1/4 [aw=w], p(50)"), 0);
    EXPECT_EQ(r("r1"), 2.5);   // equal weights: the boundary averages
    take();
    EXPECT_EQ(run("_pctile x, p(0)"), 198);
    EXPECT_EQ(take(), "percentiles must be between 0 and 100\nr(198);\n");
    EXPECT_EQ(run("_pctile x, p(50 25)"), 198);
    EXPECT_EQ(take(), "percentiles() must be in ascending order\nr(198);\n");
    EXPECT_EQ(run("_pctile x, nq(22)"), 198);
    EXPECT_EQ(run("_pctile x [aw=w], altdef"), 198);
    EXPECT_EQ(run("_pctile x w"), 103);
    take();
    EXPECT_EQ(run("_pctile x if x > 9"), 0);
    EXPECT_EQ(take(), "no observations\n");
}

// R: x <- (1:1000 * 37) %% 101 + (1:1000) / 1000
//    p <- c(.01,.05,.1,.1234,.25,.5,.75,.9,.95,.99)
//    quantile(x, p, type=2) and quantile(x, p, type=6)
TEST_F(SummarizeTest, PercentilesAgainstR) {
    ASSERT_EQ(run("set obs 1000"), 0);
    ASSERT_EQ(run("gen double x = mod(_n * 37, 101) + _n / 1000"), 0);
    take();
    const double type2[] = {1.1215, 5.1025, 10.1545, 12.549, 25.3105,
                            50.4695, 75.8305, 90.8855, 96.0185, 99.9995};
    const double type6[] = {1.07201, 5.05705, 10.1141, 12.5008634, 25.28525,
                            50.4695, 75.85575, 90.9259, 96.04595, 100.02939};
    ASSERT_EQ(run("_pctile x, p(1 5 10 12.34 25 50 75 90 95 99)"), 0);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(r(("r" + std::to_string(i + 1)).c_str()), type2[i], 1e-9) << i;
    ASSERT_EQ(run("_pctile x, p(1 5 10 12.34 25 50 75 90 95 99) alt"), 0);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(r(("r" + std::to_string(i + 1)).c_str()), type6[i], 1e-9) << i;
}

}  // namespace
