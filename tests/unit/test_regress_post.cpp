// Posting and display of linear-model results, and the model Wald test, against R.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/missing.h"
#include "engine/memory.h"
#include "engine/results.h"
#include "estimation/est_model.h"
#include "estimation/est_model_wald.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "stats/reg_output.h"
#include "stats/reg_post.h"
#include "test_support.h"

namespace {

// y on x1, x2 and a constant, in R:
//   x1 <- 1:6; x2 <- c(2,1,4,3,6,5); y <- c(1.2,1.9,3.4,3.8,5.3,5.9)
//   f <- lm(y ~ x1 + x2); s <- summary(f); X <- cbind(x1, x2, 1)
//   crossprod(X, y); solve(crossprod(X)); coef(f); s$coefficients
//   sum(resid(f)^2); s$r.squared; s$adj.r.squared; s$fstatistic; logLik(f); logLik(lm(y ~ 1))
const double kXty[3] = {92.300000000000011, 90.599999999999994, 21.5};
const double kXtXinv[3][3] = {
    {0.18229166666666699, -0.15104166666666696, -0.10937500000000019},
    {-0.15104166666666696, 0.18229166666666693, -0.10937499999999979},
    {-0.10937500000000018, -0.10937499999999981, 0.93229166666666663}};
const double kB[3] = {0.789583333333333526, 0.222916666666666680, 0.039583333333332638};
const double kSe[3] = {0.038320499059226007, 0.038320499059225993, 0.086660990732940424};
const double kRss = 0.024166666666666559;
const double kTss = 16.908333333333335;
const double kR2 = 0.998570724494825090;
const double kR2a = 0.997617874158041817;
const double kF = 1047.982758620694539786;
const double kLl = 8.029990225824995775;
const double kLl0 = -11.621772582675175656;

class RegressPostTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
    }
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
    // What a fit saves before the posting: the partial record, "xTy",
    // "VCE" and the names.
    void save_fit(const double (*vinv)[3], const double* xty) {
        res_clear_e();
        MatTypeGuard est_type(OBJ_EST);
        const int ms = mat_matsize();
        std::vector<double> v(static_cast<size_t>(ms) * ms, 0);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) v[static_cast<size_t>(i) * ms + j] = vinv[i][j];
        ASSERT_TRUE(mat_store_sym("VCE", v.data(), 0, 2));
        ASSERT_TRUE(mat_store_row("xTy", xty, 0, 2));
        char names[3 * EST_NAME_SIZE] = {};
        std::strcpy(names, "x1");
        std::strcpy(names + EST_NAME_SIZE, "x2");
        std::strcpy(names + 2 * EST_NAME_SIZE, "_cons");
        ASSERT_TRUE(mem_obj_create("varname", OBJ_EST, 3, names, sizeof names));
        RegressResults r{};
        r.sum_y = 21.5;
        r.syy = 93.95;
        r.sum_w = 6;
        r.stepwise = -1;
        std::strcpy(r.depname, "y");
        r.has_constant = 1;
        ASSERT_TRUE(mem_obj_create("regress", OBJ_EST, 3, &r, sizeof r));
    }
    MatTypeGuard type_;  // the matrix type before the test, put back after it
};

TEST_F(RegressPostTest, AnovaPostingMatchesR) {
    save_fit(kXtXinv, kXty);
    ASSERT_EQ(reg_post_anova(EstModel{}, 0.0), 0);
    RegressResults r;
    ASSERT_TRUE(est_regress_read(&r));
    EXPECT_NEAR(r.rss, kRss, 1e-12);
    EXPECT_NEAR(r.tss, kTss, 1e-12);
    EXPECT_NEAR(r.mss, kTss - kRss, 1e-12);
    EXPECT_NEAR(r.r2, kR2, 1e-12);
    EXPECT_NEAR(r.r2_a, kR2a, 1e-12);
    EXPECT_NEAR(r.f, kF, 1e-8);
    EXPECT_EQ(r.df_r, 3);
    EXPECT_EQ(r.df_m, 2);
    EXPECT_EQ(r.n_kept, 3);
    EXPECT_EQ(r.n_less_cons, 5);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(mat_elem("_b", 0, i), kB[i], 1e-12) << i;
    // "VCE" keeps the inverse cross products; times the residual mean
    // square its diagonal gives R's standard errors.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::sqrt(mat_elem("VCE", i, i) * kRss / 3), kSe[i], 1e-10) << i;
    EXPECT_NEAR(res_get_e_scalar("ll"), kLl, 1e-10);
    EXPECT_NEAR(res_get_e_scalar("ll_0"), kLl0, 1e-10);
    // rss comes from the cross products here, so it keeps fewer digits.
    EXPECT_NEAR(res_get_e_scalar("rmse"), std::sqrt(kRss / 3), 1e-11);
    EXPECT_EQ(res_get_e_scalar("N"), 6);
    char buf[RES_PAIR_BUF];
    EXPECT_STREQ(res_get_e_macro("predict", buf, sizeof buf), "regres_p");
    EXPECT_STREQ(res_get_e_macro("model", buf, sizeof buf), "ols");
    // The numbered results follow the record.
    EXPECT_EQ(g_result[1], 6);
    EXPECT_EQ(g_result[5], 3);
    EXPECT_NEAR(g_result[9], std::sqrt(kRss / 3), 1e-11);
    // The centring value of the dependent variable goes to the first coefficient.
    save_fit(kXtXinv, kXty);
    ASSERT_EQ(reg_post_anova(EstModel{}, 10.0), 0);
    EXPECT_NEAR(mat_elem("_b", 0, 0), kB[0] + 10.0, 1e-12);
}

TEST_F(RegressPostTest, DisplayPrintsHeaderAndTable) {
    save_fit(kXtXinv, kXty);
    ASSERT_EQ(reg_post_anova(EstModel{}, 0.0), 0);
    g_est_kind = EST_REGRESS;
    take();
    ASSERT_EQ(reg_display(nullptr, false, true, nullptr, nullptr), 0);
    EXPECT_EQ(take(),
              "\n"
              "  Source |       SS       df       MS                  Number of obs =       6\n"
              "---------+------------------------------               F(  2,     3) = 1047.98\n"
              "   Model |  16.8841667     2  8.44208333               Prob > F      =  0.0001\n"
              "Residual |  .024166667     3  .008055556               R-squared     =  0.9986\n"
              "---------+------------------------------               Adj R-squared =  0.9976\n"
              "   Total |  16.9083333     5  3.38166667               Root MSE      =  .08975\n"
              "\n"
              "------------------------------------------------------------------------------\n"
              "       y |      Coef.   Std. Err.       t     P>|t|       [95% Conf. Interval]\n"
              "---------+--------------------------------------------------------------------\n"
              "      x1 |   .7895833   .0383205     20.605   0.000       .6676304    .9115363\n"
              "      x2 |   .2229167   .0383205      5.817   0.010       .1009637    .3448696\n"
              "   _cons |   .0395833    .086661      0.457   0.679      -.2362106    .3153773\n"
              "------------------------------------------------------------------------------\n");
    // The numbered results: N, df_m, df_r and root mse (summary(f)$sigma).
    EXPECT_EQ(g_result[3], 2);
    EXPECT_NEAR(g_result[9], 0.089752746785574863, 1e-11);
    // eform without a header: exp(b) with the given title and no constant row.
    ASSERT_EQ(reg_display(nullptr, false, false, "Ratio", nullptr), 0);
    const std::string eform = take();
    EXPECT_NE(eform.find("       y |      Ratio   Std. Err."), std::string::npos) << eform;
    EXPECT_EQ(eform.find("_cons"), std::string::npos) << eform;
    EXPECT_EQ(eform.find("Source"), std::string::npos) << eform;
    // Under anova the table's rules have no "+" and the results kind is checked.
    g_est_kind = EST_ANOVA;
    ASSERT_EQ(reg_display(nullptr, false, true, nullptr, nullptr), 0);
    EXPECT_NE(take().find("----------------------------------------               F("), std::string::npos);
    g_est_kind = EST_LOGIT;
    EXPECT_EQ(reg_display(nullptr, false, true, nullptr, nullptr), 301);
}

// A regressor dropped as collinear: zero row and column in "VCE" and a zero
// coefficient; it prints "(dropped)" and leaves the counts one less.
TEST_F(RegressPostTest, DroppedRegressor) {
    const double vinv[3][3] = {{0.18229166666666699, 0, -0.10937500000000019},
                               {0, 0, 0},
                               {-0.10937500000000018, 0, 0.93229166666666663}};
    save_fit(vinv, kXty);
    ASSERT_EQ(reg_post_anova(EstModel{}, 0.0), 0);
    RegressResults r;
    ASSERT_TRUE(est_regress_read(&r));
    EXPECT_EQ(r.n_kept, 2);
    EXPECT_EQ(r.df_m, 1);
    EXPECT_EQ(r.df_r, 4);
    g_est_kind = EST_REGRESS;
    take();
    ASSERT_EQ(reg_display(nullptr, false, false, nullptr, nullptr), 0);
    EXPECT_NE(take().find("      x2 |  (dropped)\n"), std::string::npos);
}

// The model test against closed forms: b = (1, 2, 3) with the second
// coefficient's variance singular. Leaving out the constant the test is
// b0^2 / V00 = 1 / 0.5; with it, b' inv(V) b over positions 0 and 2 is
// (2 + 0.5 * 9 - 2 * 0.1 * 3) / (1 - 0.1^2).
TEST_F(RegressPostTest, ModelWaldTest) {
    mat_current_type = OBJ_EST;
    const int ms = mat_matsize();
    std::vector<double> v(static_cast<size_t>(ms) * ms, 0);
    const double vals[3][3] = {{0.5, 0, 0.1}, {0, 0, 0}, {0.1, 0, 2}};
    auto load = [&] {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) v[static_cast<size_t>(i) * ms + j] = vals[i][j];
    };
    load();
    ASSERT_TRUE(mat_store_sym("VCE", v.data(), 0, 2));
    struct Case {
        bool leave_constant;
        int df;
        double chi2;
    };
    for (const Case& c : {Case{true, 1, 2.0}, Case{false, 2, 5.9 / 0.99}}) {
        double b[3] = {1, 2, 3};
        load();
        int df = -1;
        double chi2 = -1;
        ASSERT_EQ(est_model_wald(&df, &chi2, 3, c.leave_constant, b, v.data()), 0);
        EXPECT_EQ(df, c.df) << c.leave_constant;
        EXPECT_NEAR(chi2, c.chi2, 1e-13) << c.leave_constant;
        // The dropped coefficient's value never enters; left-out positions are 0.
        EXPECT_EQ(b[1], 0.0);
        if (c.leave_constant) {
            EXPECT_EQ(b[2], 0.0);
        }
    }
    // The tested block alone, whatever the units: a slope of variance 4
    // whose covariance with the constant is that of a regressor of mean
    // 1e8 (V = [[4, -4e8], [-4e8, 4e16 + 1]], nearly singular as a whole)
    // is tested as b0^2 / V00 = 9 / 4; two slopes of variances 1e-20 and
    // 1e20 and correlation 0.6 by b' inv(V) b = (1 + 1 - 1.2) / (1 - 0.36)
    // at b = (1e-10, 1e10).
    struct Block {
        double v[3][3];
        double b[3];
        bool leave_constant;
        double chi2;
        int df;
    };
    for (const Block& c : {Block{{{4, -4e8, 0}, {-4e8, 4e16 + 1, 0}, {0, 0, 0}}, {3, 1e9, 0}, false, 9.0 / 4, 1},
                           Block{{{1e-20, 0.6, 0}, {0.6, 1e20, 0}, {0, 0, 1}}, {1e-10, 1e10, 5}, true, 0.8 / 0.64, 2}}) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) v[static_cast<size_t>(i) * ms + j] = c.v[i][j];
        ASSERT_TRUE(mat_store_sym("VCE", v.data(), 0, 2));
        double b[3] = {c.b[0], c.b[1], c.b[2]};
        const int cons[] = {1, -1};
        int df = -1;
        double chi2 = -1;
        if (c.leave_constant) {
            ASSERT_EQ(est_model_wald(&df, &chi2, 3, true, b, v.data()), 0);
        } else {
            ASSERT_EQ(est_model_wald_except(&df, &chi2, 3, cons, b, v.data()), 0);
        }
        EXPECT_EQ(df, c.df) << c.chi2;
        EXPECT_NEAR(chi2, c.chi2, 1e-12 * c.chi2) << c.chi2;
    }
    // A constant alone: nothing left to test.
    double b1[1] = {4};
    v[0] = 2;
    ASSERT_TRUE(mat_store_sym("VCE", v.data(), 0, 0));
    int df = -1;
    double chi2 = -1;
    ASSERT_EQ(est_model_wald(&df, &chi2, 1, true, b1, v.data()), 0);
    EXPECT_EQ(df, 0);
    EXPECT_EQ(chi2, 0.0);
}

}  // namespace
