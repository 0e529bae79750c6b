// clogit against R's survival::clogit: coefficients, standard errors and likelihoods of matched groups.
#include <cmath>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "models/clogit.h"
#include "test_support.h"

namespace {

// The fixture, in R (group 6 has no positive outcome in y or y2, so it
// carries no information; y2 has groups with two and three positives):
//   g  <- c(1,1,1, 2,2,2,2, 3,3, 4,4,4, 5,5,5,5, 6,6,6, 7,7,7)
//   x1 <- c(1.2,0.5,-0.3, 2.1,0.4,1.7,-1.0, 0.3,0.9, -0.5,1.1,2.4,
//           0.8,-1.2,0.1,1.5, 0.2,0.7,-0.4, 1.9,0.6,-0.8)
//   x2 <- c(3,1,4, 1,5,9,2, 6,5, 3,5,8, 9,7,9,3, 2,3,8, 4,6,2)
//   y  <- c(0,1,0, 0,0,1,0, 1,0, 0,0,1, 1,0,0,0, 0,0,0, 0,1,0)
//   y2 <- c(1,1,0, 0,1,1,0, 1,0, 0,0,1, 1,0,1,1, 0,0,0, 1,1,0)
//   w  <- c(1,1,1, 2,2,2,2, 1,1, 3,3,3, 1,1,1,1, 2,2,2, 2,2,2)
//   off <- c(0.1,-0.2,0.3, 0.5,0,-0.1,0.2, -0.3,0.4, 0.2,0.1,0,
//            -0.4,0.3,0.1,0.2, 0,0,0, 0.1,-0.1,0.6)
constexpr int kN = 22;
const double kG[kN] = {1, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7, 7};
const double kX1[kN] = {1.2, 0.5, -0.3, 2.1, 0.4, 1.7, -1.0, 0.3, 0.9, -0.5, 1.1,
                        2.4, 0.8, -1.2, 0.1, 1.5, 0.2, 0.7, -0.4, 1.9, 0.6, -0.8};
const double kX2[kN] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2};
const double kY[kN] = {0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
const double kY2[kN] = {1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0};
const double kW[kN] = {1, 1, 1, 2, 2, 2, 2, 1, 1, 3, 3, 3, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
const double kOff[kN] = {0.1, -0.2, 0.3, 0.5, 0, -0.1, 0.2, -0.3, 0.4, 0.2, 0.1,
                         0,   -0.4, 0.3, 0.1, 0.2, 0,   0,   0,   0.1, -0.1, 0.6};

// Values from R 4 with survival:
//   f <- clogit(Y ~ x1 + x2 [+ offset(off)] + strata(g), method = "exact")
//   coef(f); sqrt(diag(vcov(f))); f$loglik   (ll_0 at b = 0, then ll)
// Frequency weights (constant within groups) as the groups repeated:
//   e <- do.call(rbind, lapply(split(d, d$g), function(s) do.call(rbind,
//          lapply(seq_len(s$w[1]), function(c) { s$g2 <- s$g*10 + c; s }))))
//   clogit(Y ~ x1 + x2 + strata(g2), data = e, method = "exact")
// Importance weights give the same likelihood with N the observations.
// The scaled case: xs = x1 * 1e6 + 1000 g (a huge regressor shifted by a
// constant per group), so b[xs] = b[x1] / 1e6 and ll is unchanged.
struct FitCase {
    const char* line;
    int k;
    double b[2], se[2];
    double ll, ll_0;
    int n;
};
const FitCase kCases[] = {
    {"clogit y x1 x2, group(g)", 2,
     {0.43141164718280645, 0.57350195475100130}, {0.75003497604932068, 0.40473207369455927},
     -4.0813351504096023, -6.7615727688040561, 19},
    {"clogit y2 x1 x2, group(g)", 2,
     {1.59649743502137387, 0.69172750031629282}, {1.16621209700607742, 0.56886452217461614},
     -2.9910166031686449, -7.1670378769122207, 19},
    {"clogit y x1 x2, group(g) offset(off)", 2,
     {0.48845322649048412, 0.64839285342770603}, {0.74758942156893293, 0.42231530354863911},
     -5.2090646947457451, -8.6673031733116943, 19},
    {"clogit y2 x1 x2, group(g) offset(off)", 2,
     {1.57778784886001988, 0.72754385092949914}, {1.07762421376160811, 0.54180829211260584},
     -4.1147377419137756, -9.0997774672451808, 19},
    {"clogit y x1 x2 [fw=w], group(g)", 2,
     {0.39480942348623943, 0.80320288788504512}, {0.69808726179138658, 0.41244214717623034},
     -4.6627587752912918, -11.4437039959282743, 32},
    {"clogit y2 x1 x2 [fw=w], strata(g)", 2,
     {1.7072508690373220, 0.8976609397614862}, {1.19467802200319451, 0.58711233586948464},
     -3.5402088116396442, -12.2546342121446035, 32},
    {"clogit y x1 x2 [iw=w], group(g)", 2,
     {0.39480942348623943, 0.80320288788504512}, {0.69808726179138658, 0.41244214717623034},
     -4.6627587752912918, -11.4437039959282743, 19},
    {"clogit y x1, group(g)", 1,
     {0.52991985974417732, 0}, {0.50545695126888168, 0},
     -6.1211621162571941, -6.7615727688040561, 19},
    {"clogit y xs x2, group(g)", 2,
     {0.43141164718280645e-6, 0.57350195475100130}, {0.75003497604932068e-6, 0.40473207369455927},
     -4.0813351504096023, -6.7615727688040561, 19},
};

void expect_close(double got, double want, const std::string& what, double tol = 1e-6) {
    EXPECT_NEAR(got, want, tol * std::fabs(want) + 1e-12) << what;
}

class ClogitTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        fresh_data();
        ASSERT_EQ(run("set obs 22"), 0);
        const char* names[] = {"g", "x1", "x2", "y", "y2", "w", "off"};
        const double* cols[] = {kG, kX1, kX2, kY, kY2, kW, kOff};
        for (int c = 0; c < 7; ++c) {
            ASSERT_EQ(run(std::string("gen double ") + names[c] + " = 0"), 0);
            for (int i = 0; i < kN; ++i) dat_put_num(var_find_exact(names[c]), i + 1, cols[c][i]);
        }
        ASSERT_EQ(run("gen double xs = x1 * 1e6 + 1000 * g"), 0);
        take();
    }
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
};

TEST_F(ClogitTest, FitsMatchR) {
    for (const FitCase& c : kCases) {
        ASSERT_EQ(run(std::string("quietly ") + c.line), 0) << c.line;
        for (int j = 0; j < c.k; ++j) {
            const std::string what = std::string(c.line) + " #" + std::to_string(j);
            expect_close(est_matrix_elem("_b", 0, j), c.b[j], what + " b");
            // The variance is that of the last evaluation, one step before
            // the estimates, so it agrees less closely.
            expect_close(std::sqrt(est_matrix_elem("VCE", j, j)), c.se[j], what + " se", 1e-4);
        }
        expect_close(res_get_e_scalar("ll"), c.ll, c.line);
        expect_close(res_get_e_scalar("ll_0"), c.ll_0, c.line);
        expect_close(res_get_e_scalar("chi2"), 2 * (c.ll - c.ll_0), c.line);
        EXPECT_EQ(res_get_e_scalar("N"), c.n) << c.line;
        EXPECT_EQ(res_get_e_scalar("df_m"), c.k) << c.line;
    }
}

TEST_F(ClogitTest, SavedResultsAndSample) {
    ASSERT_EQ(run("quietly clogit y x1 x2, group(g)"), 0);
    char text[RES_PAIR_BUF];
    EXPECT_STREQ(res_get_e_macro("cmd", text, sizeof text), "clogit");
    EXPECT_STREQ(res_get_e_macro("depvar", text, sizeof text), "y");
    EXPECT_STREQ(res_get_e_macro("group", text, sizeof text), "g");
    EXPECT_STREQ(res_get_e_macro("predict", text, sizeof text), "clogit_p");
    EXPECT_STREQ(res_get_e_macro("chi2type", text, sizeof text), "LR");
    EXPECT_EQ(g_est_kind, EST_CLOGIT);
    // The group without a positive outcome leaves the estimation sample.
    const int e = var_find_exact("(e)");
    ASSERT_GT(e, 0);
    for (int i = 1; i <= kN; ++i) EXPECT_EQ(dat_get_byte(e, i), kG[i - 1] == 6 ? 0 : 1) << i;
}

TEST_F(ClogitTest, ReplayOnlyOfItsOwnResultsAndNotUnderBy) {
    EXPECT_EQ(run("clogit"), 301);
    ASSERT_EQ(run("quietly clogit y x1, group(g)"), 0);
    EXPECT_EQ(run("quietly clogit"), 0);
    ASSERT_EQ(run("sort g"), 0);
    EXPECT_EQ(run("quietly by g: clogit"), 190);
    // Under by each group is a fit of its own: group 3 (two members, the
    // positive holding the smaller x1) has no maximum and stops the run.
    EXPECT_EQ(run("quietly by g: clogit y x1, group(g)"), 430);
}

// One group of three with centred regressor -1, 0, 1 at b = 1000: the
// linear predictors -1000, 0, 1000 overflow exp unless shifted. With the
// middle member positive the objective is ln(e^-1000 + 1 + e^1000) = 1000,
// the gradient 1 and the Hessian 0. With the last two positive it is
// ln(e^-1000 + 1 + e^1000) - 1000 = 0, the gradient 0 and the Hessian 0
// to double precision; shifted by the largest predictor alone, the sum
// over pairs would be e^-1000, which underflows to 0.
TEST(ClogitEval, LargeLinearPredictorsDoNotOverflow) {
    const int ms = mat_matsize();
    const struct {
        unsigned char y[3];
        int positives;
        double f, g;
    } cases[] = {{{0, 1, 0}, 1, 1000, 1}, {{0, 1, 1}, 2, 0, 0}};
    for (const auto& c : cases) {
        ClogitData d;
        d.k = 1;
        d.start = {0, 3};
        d.w = {1};
        d.positives = {c.positives};
        d.y.assign(c.y, c.y + 3);
        d.u = {-1, 0, 1};
        ASSERT_EQ(est_clogit_work_alloc(&d), 0);
        MlContext ctx{};
        ctx.k = 1;
        ctx.extension = &d;
        const double b = 1000;
        double f = 0;
        std::vector<double> g(static_cast<size_t>(ms)), H(static_cast<size_t>(ms) * ms);
        const MlEvaluator eval = c.positives == 1 ? est_clogit_eval : est_clogit_eval_multi;
        ASSERT_EQ(eval(&ctx, &b, &f, g.data(), H.data(), 1), 0);
        EXPECT_NEAR(f, c.f, 1e-12) << c.positives;
        EXPECT_NEAR(g[0], c.g, 1e-12) << c.positives;
        EXPECT_NEAR(H[0], 0, 1e-12) << c.positives;
    }
}

TEST_F(ClogitTest, LnChooseOverTheSmallerSide) {
    // ln choose(n, d), against R: lchoose(c(4, 10, 5, 60), c(2, 7, 0, 30))
    const struct {
        int n, d;
        double want;
    } cases[] = {{4, 2, 1.791759469228055}, {10, 7, 4.787491742782046}, {5, 0, 0}, {60, 30, 39.311700726011260}};
    for (const auto& c : cases) expect_close(est_clogit_ln_choose(c.n, c.d), c.want, std::to_string(c.n), 1e-13);
}

}  // namespace
