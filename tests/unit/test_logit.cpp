// logit and probit against R: coefficients, standard errors, likelihoods and the model test.
#include <cmath>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/results.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "test_support.h"

namespace {

// The fixture of every case, in R:
//   y <- c(0,0,1,0,1,1,0,1,1,0,1,1); x1 <- 1:12; x2 <- c(3,1,4,1,5,2,7,3,6,2,8,4)
//   w <- c(1,2,1,3,1,2,1,2,1,1,3,1)
const double kY[12] = {0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1};
const double kX2[12] = {3, 1, 4, 1, 5, 2, 7, 3, 6, 2, 8, 4};
const double kW[12] = {1, 2, 1, 3, 1, 2, 1, 2, 1, 1, 3, 1};

// Values from R (glm with epsilon 1e-14). glm's standard errors come from
// the expected information; the maximizer reports the observed one, so the
// standard errors are computed from the observed information at glm's
// estimates:
//   f <- glm(y ~ x1 + x2, family = binomial(link = L), weights = wt)
//   X <- cbind(x1, x2, 1); b <- coef(f)[c(2, 3, 1)]; xb <- drop(X %*% b)
//   s <- ifelse(y == 1, 1, -1)
//   h <- if (L == "probit") { l <- s*dnorm(xb)/pnorm(s*xb); l*(l + xb) }
//        else { p <- plogis(xb); p*(1 - p) }
//   sqrt(diag(solve(t(X) %*% (X * (wt*h)))))
//   logLik(f); logLik(glm(y ~ 1, family = binomial(link = L), weights = wt))
// noconstant: glm(y ~ 0 + x1 + x2, ...), Wald statistic t(b) %*% solve(V) %*% b.
// aweights are scaled to sum to the 12 observations: wt = w * 12 / 19; R's
// logLik of non-integer binomial weights is not the weighted log likelihood,
// so ll is p <- fitted(f); sum(wt*(y*log(p) + (1-y)*log(1-p))) and ll_0 the
// same at the weighted share of successes.
// The log likelihoods and standard errors agree to 1e-12 and 1e-9 with a
// Newton iteration at 40 digits in Python (mpmath: ncdf, npdf, exp, log,
// lu_solve; 60 steps from 0 on the weighted sums of the likelihood, its
// gradient and its observed information; se = sqrt(diag(inverse(H)))).
struct FitCase {
    const char* line;
    int k;
    double b[3], se[3];
    double ll, ll_0;   // ll_0 missing when not computed
    double chi2;       // missing: the likelihood-ratio statistic 2(ll - ll_0)
};
const FitCase kCases[] = {
    {"logit y x1 x2", 3,
     {0.19929885564817212, 0.31944375494311583, -2.06033109875452825},
     {0.21625480731783567, 0.37375108450271005, 1.66126093154731214},
     -6.6446378806908726, -8.1503191918983084, MISSING},
    {"probit y x1 x2", 3,
     {0.13071677644055421, 0.18040462719724504, -1.28761830330856575},
     {0.13173264138635954, 0.20337409829766762, 1.01445947045019502},
     -6.6345665518372670, -8.1503191918983084, MISSING},
    {"logit y x1 x2 [fw=w]", 3,
     {0.30655561998301595, 0.39513318245160950, -2.80264282644411145},
     {0.22894756864712837, 0.36082403396840496, 1.43563798662395881},
     -8.7162499561087365, -12.9319602699416052, MISSING},
    {"probit y x1 x2 [fw=w]", 3,
     {0.19491360708785416, 0.20988873150285800, -1.71778830695392415},
     {0.13102205603368272, 0.18094940720875988, 0.84426819827903410},
     -8.6985031242195934, -12.9319602699416052, MISSING},
    {"probit y x1 x2 [aw=w]", 3,
     {0.19491361149047223, 0.20988871849493060, -1.71778830116730208},
     {0.16486580492688227, 0.22768967635109008, 1.06234751473222322},
     -5.4937914468755329, -8.1675538546999604, MISSING},
    {"logit y x1 x2, noconstant", 2,
     {0.051414549798870980, 0.091203255807381201, 0},
     {0.17298175308363692, 0.29182603304888638, 0},
     -7.5514965810224037, MISSING, 1.370772550674729},
};

// Agreement to the maximizer's tolerance, relative to the value's size.
void expect_close(double got, double want, const std::string& what, double tol = 1e-6) {
    EXPECT_NEAR(got, want, tol * (1 + std::fabs(want))) << what;
}

// The log likelihood and the variance are those of the estimates posted,
// which the last step within the tolerance puts far closer to the maximum
// than that tolerance: the log likelihood to 1e-12 of its size and the
// standard errors to 1e-7 of theirs.
void expect_rel(double got, double want, const std::string& what, double tol) {
    EXPECT_NEAR(got, want, tol * std::fabs(want)) << what;
}

class LogitTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        fresh_data();
        ASSERT_EQ(run("set obs 12"), 0);
        for (const char* v : {"y", "x1", "x2", "w"}) ASSERT_EQ(run(std::string("gen double ") + v + " = 0"), 0);
        for (int i = 0; i < 12; ++i) {
            dat_put_num(var_find_exact("y"), i + 1, kY[i]);
            dat_put_num(var_find_exact("x1"), i + 1, i + 1);
            dat_put_num(var_find_exact("x2"), i + 1, kX2[i]);
            dat_put_num(var_find_exact("w"), i + 1, kW[i]);
        }
        take();
    }
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
};

TEST_F(LogitTest, FitsMatchR) {
    for (const FitCase& c : kCases) {
        ASSERT_EQ(run(std::string("quietly ") + c.line), 0) << c.line;
        for (int j = 0; j < c.k; ++j) {
            expect_close(est_matrix_elem("_b", 0, j), c.b[j], std::string(c.line) + " b" + std::to_string(j));
            expect_rel(std::sqrt(est_matrix_elem("VCE", j, j)), c.se[j], std::string(c.line) + " se" + std::to_string(j),
                       1e-7);
        }
        expect_rel(res_get_e_scalar("ll"), c.ll, c.line, 1e-12);
        char type[RES_PAIR_BUF];
        res_get_e_macro("chi2type", type, sizeof type);
        if (is_missing(c.ll_0)) {
            EXPECT_TRUE(is_missing(res_get_e_scalar("ll_0"))) << c.line;
            EXPECT_TRUE(is_missing(res_get_e_scalar("r2_p"))) << c.line;
            EXPECT_STREQ(type, "Wald") << c.line;
            expect_close(res_get_e_scalar("chi2"), c.chi2, c.line);
        } else {
            expect_close(res_get_e_scalar("ll_0"), c.ll_0, c.line);
            expect_close(res_get_e_scalar("chi2"), 2 * (c.ll - c.ll_0), c.line);
            expect_close(res_get_e_scalar("r2_p"), 1 - c.ll / c.ll_0, c.line);
            EXPECT_STREQ(type, "LR") << c.line;
        }
        EXPECT_EQ(res_get_e_scalar("df_m"), c.k - (is_missing(c.ll_0) ? 0 : 1)) << c.line;
    }
}

TEST_F(LogitTest, OddsRatiosAndReplayOfOwnResultsOnly) {
    ASSERT_EQ(run("quietly logit y x1 x2"), 0);
    ASSERT_EQ(run("logit, or"), 0);
    const std::string out = take();
    // exp(b) and exp(b) times the standard error of b, no constant row.
    EXPECT_NE(out.find("Odds Ratio"), std::string::npos);
    EXPECT_NE(out.find("1.220547   .2639491"), std::string::npos) << out;
    EXPECT_EQ(out.find("_cons"), std::string::npos);
    EXPECT_EQ(run("probit"), 301);
    ASSERT_EQ(run("quietly probit y x1 x2"), 0);
    EXPECT_EQ(run("logit"), 301);
    EXPECT_EQ(run("probit"), 0);
}

TEST_F(LogitTest, OffsetDecidesTheModelTest) {
    // An offset summing to 0 over the sample keeps the likelihood-ratio test;
    // any other offset has no constant-only likelihood and takes the Wald test.
    ASSERT_EQ(run("gen double o0 = 0"), 0);
    ASSERT_EQ(run("gen double o1 = 0.1 * x2"), 0);
    char type[RES_PAIR_BUF], off[RES_PAIR_BUF];
    ASSERT_EQ(run("quietly logit y x1, offset(o0)"), 0);
    EXPECT_STREQ(res_get_e_macro("chi2type", type, sizeof type), "LR");
    EXPECT_FALSE(is_missing(res_get_e_scalar("ll_0")));
    ASSERT_EQ(run("quietly logit y x1, offset(o1)"), 0);
    EXPECT_STREQ(res_get_e_macro("chi2type", type, sizeof type), "Wald");
    EXPECT_STREQ(res_get_e_macro("offset", off, sizeof off), "o1");
    EXPECT_TRUE(is_missing(res_get_e_scalar("ll_0")));
    EXPECT_EQ(res_get_e_scalar("df_m"), 1);
}

// A fit with no tested parameter is the model it is tested against: its
// likelihood-ratio statistic and pseudo R2 are 0, not the difference of the
// two computations of one likelihood (y2 and y4 give -3.6e-15 and -5.3e-15
// that way), and the header shows them unsigned.
TEST_F(LogitTest, ConstantOnlyFitIsTestedAgainstItself) {
    ASSERT_EQ(run("gen byte y2 = _n <= 2"), 0);
    ASSERT_EQ(run("gen byte y4 = _n <= 4"), 0);
    for (const char* line : {"logit y2", "probit y4", "logit y", "probit y", "ologit y4", "oprobit y2",
                             "mlogit y2", "mlogit y"}) {
        ASSERT_EQ(run(std::string("quietly ") + line), 0) << line;
        EXPECT_EQ(res_get_e_scalar("df_m"), 0) << line;
        EXPECT_EQ(res_get_e_scalar("chi2"), 0) << line;
        EXPECT_FALSE(std::signbit(res_get_e_scalar("chi2"))) << line;
        EXPECT_EQ(res_get_e_scalar("r2_p"), 0) << line;
    }
    take();
    ASSERT_EQ(run("logit y2"), 0);
    const std::string out = take();
    EXPECT_NE(out.find("LR chi2(0)      =       0.00\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Pseudo R2       =     0.0000\n"), std::string::npos) << out;
}

// Fits without a constant whose columns make it up (a column of ones, the
// dummies of every level), with an offset of any location: those columns
// take up the offset's mean, and the fit is the one of the offset
// base = .3 x2 + mod(_n, 4)/8 - .2 with the shift in their coefficients.
// In R (80 observations; glm.control(epsilon = 1e-14)):
//   i <- 1:80; x1 <- ((i*7) %% 11)/5 - 1; x2 <- ((i*3) %% 13)/6 - 1
//   g <- i %% 3; d1 <- g == 0; d2 <- g == 1; d3 <- g == 2; w <- 1 + (i %% 4)
//   u <- ((i*37) %% 17 + .5)/17; y <- u < plogis(.4 + x1 - .8*x2 + .3*(g == 1))
//   base <- .3*x2 + (i %% 4)/8 - .2; one <- 1
//   glm(y ~ 0 + one + x1 + x2 + offset(base), binomial(L))           "one"
//   glm(y ~ 0 + d1 + d2 + d3 + x1 + offset(base), binomial(L))       "dummies"
//   glm(y ~ 0 + one + x1 + x2 + offset(base), binomial(L), weights = w)   "fw"
//   (with a constant, glm(y ~ x1 + x2 + offset(base), ...) is the same fit)
// with the robust standard errors of the last by hand at glm's estimates:
//   H^-1 (sum w s s') H^-1 N/(N - 1), s the score of the index, H the
//   observed information, N = sum(w). logLik as glm reports it.
// At the shift 1e8 a double holds the offset to 6e-9 only: ll8 is glm's
// logLik with the offset (base + 1e8) - 1e8, the values the fit reads.
TEST_F(LogitTest, NoConstantOffsetOfAnyLocation) {
    fresh_data();
    for (const char* line :
         {"set obs 80", "gen double x1 = mod(_n*7, 11)/5 - 1", "gen double x2 = mod(_n*3, 13)/6 - 1",
          "gen double g = mod(_n, 3)", "gen double d1 = g == 0", "gen double d2 = g == 1", "gen double d3 = g == 2",
          "gen double w = 1 + mod(_n, 4)", "gen double u = (mod(_n*37, 17) + .5)/17",
          "gen double y = u < 1/(1 + exp(-(.4 + x1 - .8*x2 + .3*(g == 1))))",
          "gen double base = .3*x2 + mod(_n, 4)/8 - .2", "gen double one = 1"})
        ASSERT_EQ(run(line), 0) << line;
    struct Case {
        const char* line;
        int k;
        unsigned shifted;  // bit j: coefficient j makes up the constant
        double b[4], se[4];
        double ll, ll8;
    };
    const Case cases[] = {
        {"probit y one x1 x2, noconstant", 3, 1u,
         {0.251283716566511, 0.926464176390085, -0.787814231657854}, {}, -46.1656688837931, -46.1656688829956},
        {"logit y one x1 x2, noconstant", 3, 1u,
         {0.431901522705478, 1.54693060259208, -1.15273362496037},
         {0.2577710178, 0.4434519435, 0.4278082115}, -45.7092052517346, -45.7092052514624},
        {"probit y d1 d2 d3 x1, noconstant", 4, 7u,
         {0.133375185137216, 0.287091479206945, 0.363662455979335, 0.885650578518093}, {}, -50.9941227020828, -50.994122690165},
        {"logit y d1 d2 d3 x1, noconstant", 4, 7u,
         {0.213387459700495, 0.456540121137924, 0.597752216843316, 1.45119883820229},
         {0.4354661129, 0.4268969833, 0.441824628, 0.4312186996}, -49.4306271686038, -49.4306271632013},
        {"probit y one x1 x2 [fw=w], noconstant robust", 3, 1u,
         {0.181573347374325, 0.916538061366587, -0.610601041432998},
         {0.09640729834, 0.1597798568, 0.1591511651}, -117.593765226867, -117.593765225099},
        {"logit y one x1 x2 [fw=w], noconstant robust", 3, 1u,
         {0.351492644182183, 1.52208548661104, -0.861537857050117},
         {0.1631339604, 0.2762164364, 0.2533963755}, -116.526691346159, -116.526691345994},
        // The constant's start, the index of the share of successes, is
        // where the offset read about its mean puts it, whatever the weights.
        {"logit y x1 x2 [fw=w], nolog", 3, 4u, {1.52208548661104, -0.861537857050117, 0.351492644182183}, {},
         -116.526691346159, -116.526691345994},
    };
    for (const char* shift : {"0", "20", "40", "200", "1e4", "1e8"}) {
        ASSERT_EQ(run("capture drop off"), 0);
        ASSERT_EQ(run(std::string("gen double off = base + ") + shift), 0);
        const double s = std::stod(shift);
        for (const Case& c : cases) {
            const std::string line = std::string(c.line) + " offset(off)";
            const std::string what = line + "  [shift " + shift + "]";
            ASSERT_EQ(run("quietly " + line), 0) << what;
            for (int j = 0; j < c.k; ++j) {
                // The columns that make up the constant hold the shift; at
                // 1e8 to the last digits a double has there.
                const double at = est_matrix_elem("_b", 0, j) + ((c.shifted >> j) & 1u ? s : 0);
                expect_close(at, c.b[j], what + " b" + std::to_string(j), 1e-6);
                if (c.se[j] > 0)
                    expect_rel(std::sqrt(est_matrix_elem("VCE", j, j)), c.se[j], what + " se" + std::to_string(j), 1e-6);
            }
            expect_rel(res_get_e_scalar("ll"), s == 1e8 ? c.ll8 : c.ll, what, 1e-10);
        }
    }
    // No observation is left out as determined.
    take();
    ASSERT_EQ(run("probit y one x1 x2, noconstant offset(off)"), 0);
    EXPECT_EQ(take().find("completely determined"), std::string::npos);
}

TEST_F(LogitTest, Refusals) {
    EXPECT_EQ(run("logit y, noconstant"), 102);
    EXPECT_EQ(run("probit y x1, or"), 198);
    EXPECT_EQ(run("logit y x1 if x1 > 20"), 2000);
    ASSERT_EQ(run("sort w"), 0);
    EXPECT_EQ(run("by w: logit"), 190);
}

}  // namespace
