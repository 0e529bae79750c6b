// Row statistics of the coefficient table and the critical values of its intervals, checked against R.
#include <cmath>
#include <iterator>
#include <string>

#include "data/missing.h"
#include "engine/results.h"
#include "engine/interp_state.h"
#include "estimation/est_context.h"
#include "estimation/est_replay.h"
#include "estimation/est_table.h"
#include "test_support.h"

namespace {

struct StatsCase {
    bool eform;
    double coef, variance;
    int df;
    int level;
    double b, se, stat, p, lo, hi;
};

// Values from R:
//   qt(0.975, 10) = 2.2281388519862739; 2*pt(-2, 10) = 0.0733880347707404
//   qnorm(0.975) = 1.9599639845400536; 2*pnorm(-1) = 0.3173105078629141
//   qt(0.95, 10) = 1.8124611228116756; 2*pt(-1, 10) = 0.3408931323020601
//   exp(0.5) = 1.6487212707001282; exp(0.5)*sqrt(0.25) = 0.8243606353500641
//   exp(0.5 - qt(0.975,10)*0.5) = 0.5411442358350205; exp(0.5 + qt(0.975,10)*0.5) = 5.0232112779776008
const StatsCase k_cases[] = {
    {false, 2, 1, 10, 95, 2, 1, 2, 0.0733880347707404, 2 - 2.2281388519862739, 2 + 2.2281388519862739},
    {false, 1, 1, -1, 95, 1, 1, 1, 0.3173105078629141, 1 - 1.9599639845400536, 1 + 1.9599639845400536},
    {false, 1, 1, 10, 90, 1, 1, 1, 0.3408931323020601, 1 - 1.8124611228116756, 1 + 1.8124611228116756},
    {true, 0.5, 0.25, 10, 95, 1.6487212707001282, 0.8243606353500641, 1, 0.3408931323020601,
     0.5411442358350205, 5.0232112779776008},
};

TEST(EstCoefStats, AgainstR) {
    for (const StatsCase& c : k_cases) {
        CoefStats s{};
        s.df = c.df;
        s.crit = est_crit_value(c.df, c.level);
        est_coef_stats(c.eform, c.coef, c.variance, &s);
        EXPECT_NEAR(s.b, c.b, 1e-12);
        EXPECT_NEAR(s.se, c.se, 1e-12);
        EXPECT_NEAR(s.stat, c.stat, 1e-12);
        EXPECT_NEAR(s.p, c.p, 1e-9);
        // The t quantile is found by iteration to about 1e-7.
        EXPECT_NEAR(s.lo, c.lo, 1e-7);
        EXPECT_NEAR(s.hi, c.hi, 1e-7);
    }
}

TEST(EstCoefStats, EdgeRows) {
    // A zero variance stops the row after the coefficient.
    CoefStats s{};
    s.df = -1;
    s.crit = 1.96;
    est_coef_stats(false, 0, 0, &s);
    EXPECT_EQ(s.b, 0);
    EXPECT_TRUE(is_missing(s.se) && is_missing(s.stat) && is_missing(s.p) && is_missing(s.lo));
    // |stat| above 9999 is missing while its P value stays.
    est_coef_stats(false, 20000, 1, &s);
    EXPECT_TRUE(is_missing(s.stat));
    EXPECT_EQ(s.p, 0);
    // exp() out of range: missing above 709, 0 below -709.
    est_coef_stats(true, 710, 1, &s);
    EXPECT_TRUE(is_missing(s.b) && is_missing(s.se));
    EXPECT_NEAR(s.lo, 710 - 1.96, 1e-12);
    est_coef_stats(true, -710, 1, &s);
    EXPECT_EQ(s.b, 0);
    EXPECT_EQ(s.se, 0);
}

}  // namespace

namespace {

// The table printers over results posted from the lines given.
class EstTableTest : public DataTest {
protected:
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
    void post(const std::string& names, const std::string& values, const std::string& vce) {
        ASSERT_EQ(run("matrix b = (" + values + ")"), 0);
        ASSERT_EQ(run("matrix colnames b = " + names), 0);
        ASSERT_EQ(run("matrix V = " + vce), 0);
        ASSERT_EQ(run("matrix rownames V = " + names), 0);
        ASSERT_EQ(run("matrix colnames V = " + names), 0);
        ASSERT_EQ(run("estimates post b V"), 0);
        take();
    }
};

TEST_F(EstTableTest, AncillaryRowsCloseTheTable) {
    post("x sigma", "1, 2", "(1, 0 \\ 0, 4)");
    EXPECT_EQ(est_table_body(false, 1, 0), 0);
    EXPECT_EQ(take(),
              "       x |          1          1      1.000   0.317       -.959964    2.959964\n"
              "---------+--------------------------------------------------------------------\n"
              "   sigma |          2          2              (Ancillary parameter)\n");
    post("x c1 c2", "1, 2, 3", "I(3)");
    EXPECT_EQ(est_table_body(false, 2, 0), 0);
    EXPECT_EQ(take(),
              "       x |          1          1      1.000   0.317       -.959964    2.959964\n"
              "---------+--------------------------------------------------------------------\n"
              "      c1 |          2          1             (Ancillary parameters)\n"
              "      c2 |          3          1\n");
}

TEST_F(EstTableTest, HeaderOfLikelihoodResults) {
    post("x _cons", "1, 2", "I(2)");
    res_post_e_scalar("chi2", 12.5);
    res_post_e_scalar("df_m", 1);
    res_post_e_macro("chi2type", "LR");
    MlContext ctx{};
    ctx.n_obs = 74;
    ctx.ll = -40.25;
    ctx.convergence = 1;
    ctx.tolerance = 1e-6;
    ctx.tol_given = 1;
    est_header_title(&ctx, "Logit estimates");
    est_header_stats(&ctx);
    // R: pchisq(12.5, 1, lower.tail = FALSE) = 0.000406952...
    EXPECT_EQ(take(),
              "\n"
              "Logit estimates                                   Number of obs   =         74\n"
              "(coefficient tolerance 1.00e-06)                  LR chi2(1)      =      12.50\n"
              "Log likelihood =     -40.25                       Prob > chi2     =     0.0004\n"
              "\n");
    // Pseudo R2 adds a line; a large statistic prints in exponent form
    // (digits as the number formatter gives them).
    res_replace_e_scalar("chi2", 2e7);
    res_post_e_scalar("r2_p", 0.25);
    ctx.convergence = 3;
    ctx.iterations = 7;
    est_header_title(&ctx, "Logit estimates");
    est_header_stats(&ctx);
    EXPECT_EQ(take(),
              "\n"
              "Logit estimates\n"
              "convergence not achieved                          Number of obs   =         74\n"
              "(stopped after 7 iterations)                      LR chi2(1)      =  2.000e+07\n"
              "                                                  Prob > chi2     =     0.0000\n"
              "Log likelihood =     -40.25                       Pseudo R2       =     0.2500\n"
              "\n");
}

TEST_F(EstTableTest, StatisticFromF) {
    // A header whose statistic is e(F) is labelled and tested as an F.
    // R: pf(4, 2, 20, lower.tail = FALSE) = 0.03458...
    post("x _cons", "1, 2", "I(2)");
    res_post_e_scalar("F", 4);
    res_post_e_scalar("df_m", 2);
    res_post_e_scalar("df_r", 20);
    MlContext ctx{};
    ctx.ll = -3;
    est_header_stats(&ctx);
    EXPECT_EQ(take(),
              "                                                  F(2,20)         =       4.00\n"
              "Log likelihood =         -3                       Prob > F        =     0.0346\n"
              "\n");
}

// A display's 430 under by: every group shows, and the command returns 430
// once, after the last group, when any group did not converge; a new run
// forgets the last one.
TEST(EstUnconvergedTest, ReturnsAfterTheLastGroup) {
    struct Step {
        int by_state, last_group, display_rc, rc;
    };
    const Step steps[] = {
        {0, 1, 430, 430}, {0, 1, 0, 0},   {0, 1, 198, 198},  // outside by
        {1, 0, 430, 0},   {2, 0, 0, 0},   {2, 1, 0, 430},    // group 1 of 3 fails
        {1, 0, 0, 0},     {2, 1, 0, 0},                      // a new run forgets it
        {1, 0, 0, 0},     {2, 0, 198, 198}, {2, 1, 430, 430},
    };
    const InterpFlags saved = g_flags;
    EstUnconverged u;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        g_flags.by_state = s.by_state;
        g_flags.last_by_group = s.last_group;
        u.begin();
        EXPECT_EQ(u.rc(s.display_rc), s.rc) << "step " << i;
    }
    g_flags = saved;
}

}  // namespace
