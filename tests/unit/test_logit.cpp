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

TEST_F(LogitTest, Refusals) {
    EXPECT_EQ(run("logit y, noconstant"), 102);
    EXPECT_EQ(run("probit y x1, or"), 198);
    EXPECT_EQ(run("logit y x1 if x1 > 20"), 2000);
    ASSERT_EQ(run("sort w"), 0);
    EXPECT_EQ(run("by w: logit"), 190);
}

}  // namespace
