// regress: least squares and instrumental variables against certified values and R, its options and refusals.
#include <cmath>
#include <string>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/results.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "test_support.h"

namespace {

// Twelve records of a small instrumental-variables problem, made in R:
//   set.seed(7); n <- 12
//   x1 <- round(rnorm(n, 5, 2), 2); z1 <- round(x1 + rnorm(n), 2); z2 <- round(rnorm(n), 2)
//   x2 <- round(runif(n, 0, 10), 2); y <- round(1 + 0.5*x1 - 0.3*x2 + rnorm(n), 2)
//   w <- c(1,2,1,3,1,2,2,1,1,3,2,1); g <- c(1,1,1,2,2,2,3,3,3,4,4,4)
const char* const kData =
    "y,x1,x2,z1,z2,w,g\n"
    "2.98,9.57,8.41,11.85,1.27,1,1\n-0.87,2.61,6.21,2.93,0.18,2,1\n"
    "2.01,3.61,1.35,5.51,0.75,1,1\n0.98,4.18,5.68,4.65,0.59,3,2\n"
    "2.55,3.06,4.43,2.17,-0.98,1,2\n1.83,3.11,4.38,2.8,-0.28,2,2\n"
    "2.48,6.5,6.24,6.5,-0.87,2,3\n1.52,4.77,9.33,5.76,0.72,1,3\n"
    "0.73,5.31,8.88,6.15,0.11,1,3\n3.05,9.38,8.79,10.09,-0.08,3,4\n"
    "3.5,5.71,2.42,7.02,-0.42,2,4\n5.7,10.43,7.41,9.04,-0.56,1,4\n";

// Coefficients and standard errors in the order x1, x2, _cons.
struct Fit {
    const char* line;
    double b[3];
    double se[3];
};
const Fit kFits[] = {
    // f <- lm(y ~ x1 + x2); coef(f); sqrt(diag(vcov(f)))
    {"regress y x1 x2",
     {0.60111503430808877, -0.34015141511269970, 0.87093696767106865},
     {0.11444819694527796, 0.12040031044525536, 0.73671480316940408}},
    // fa <- lm(y ~ x1 + x2, weights = w)
    {"regress y x1 x2 [aw=w]",
     {0.62359388198369181, -0.38608104908356794, 0.89034172022597158},
     {0.10705790716870074, 0.11910542018077484, 0.67617360832972673}},
    // fe <- lm(y ~ x1 + x2, data = d[rep(1:n, w), ])
    {"regress y x1 x2 [fw=w]",
     {0.62359388198369181, -0.38608104908356794, 0.89034172022597158},
     {0.077896069290727649, 0.086661922586277904, 0.491988566187968823}},
    // fi <- ivreg(y ~ x1 + x2 | z1 + z2 + x2); coef(fi); sqrt(diag(vcov(fi)))
    {"regress y x1 x2 (z1 z2 x2)",
     {0.57225862956577245, -0.32461316852866268, 0.93982311669535434},
     {0.11834830854175162, 0.12179924616350350, 0.74244815549064247}},
    // The endogenous regressor moves ahead of the exogenous one.
    {"regress y x2 x1 (x2 z2 z1)",
     {0.57225862956577245, -0.32461316852866268, 0.93982311669535434},
     {0.11834830854175162, 0.12179924616350350, 0.74244815549064247}},
};

// Robust standard errors in the order x1, x2, _cons, from sandwich and AER:
//   sqrt(diag(vcovHC(f, type = "HC1"))) and likewise "HC2", "HC3";
//   sqrt(diag(vcovCL(f, cluster = ~g, type = "HC1")));
//   sqrt(diag(vcovHC(fa, type = "HC1"))) for the weighted fit fa;
//   sqrt(diag(vcovHC(fi, type = "HC1"))), sqrt(diag(vcovCL(fi, cluster = ~g, type = "HC1")))
struct RobustFit {
    const char* line;
    double se[3];
    int df_r;
    const char* vcetype;
};
const RobustFit kRobust[] = {
    {"regress y x1 x2, robust",
     {0.13676641823194635, 0.10098030729442486, 0.72520668543952693}, 9, "Robust"},
    {"regress y x1 x2, hc2",
     {0.14197695469250862, 0.10699475507973831, 0.73111681486571389}, 9, "Robust HC2"},
    {"regress y x1 x2, hc3",
     {0.17108642238857247, 0.13128423464541120, 0.85861512639594539}, 9, "Robust HC3"},
    {"regress y x1 x2, cluster(g)",
     {0.103885745703152052, 0.074696043481940172, 0.758887075098388153}, 3, "Robust"},
    {"regress y x1 x2 [pw=w]",
     {0.120864720212826404, 0.099956162329267961, 0.599835138617568986}, 9, "Robust"},
    {"regress y x1 x2 (z1 z2 x2), robust",
     {0.132095548217193576, 0.096097744515622294, 0.715521452343079289}, 9, "Robust"},
    {"regress y x1 x2 (z1 z2 x2), cluster(g)",
     {0.095661451239775097, 0.063478122097941042, 0.742706106050240344}, 3, "Robust"},
};

class RegressTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        make_dir();
        write_file(path("iv.csv"), kData);
        ASSERT_EQ(run("insheet using " + path("iv.csv") + ", comma double"), 0);
        take();
    }
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
    // The standard error of coefficient i as the table shows it.
    static double se(int i) {
        return std::sqrt(est_variance_elem(i, i));
    }
    static std::string name(int i) { return est_coef_stripe()[static_cast<size_t>(i)].name; }
};

TEST_F(RegressTest, FitsMatchR) {
    for (const Fit& f : kFits) {
        ASSERT_EQ(run(f.line), 0) << f.line;
        const bool iv = std::string(f.line).find('(') != std::string::npos;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(mat_elem("_b", 0, i), f.b[i], 1e-12) << f.line << " " << i;
            EXPECT_NEAR(se(i), f.se[i], 1e-12) << f.line << " " << i;
        }
        char buf[RES_PAIR_BUF];
        EXPECT_STREQ(res_get_e_macro("model", buf, sizeof buf), iv ? "iv" : "ols") << f.line;
    }
    EXPECT_EQ(name(0), "x1");
    EXPECT_EQ(name(2), "_cons");
    EXPECT_EQ(res_get_e_scalar("N"), 12);
    // rss of the instrumented fit uses the regressors themselves:
    //   sum(resid(fi)^2)
    EXPECT_NEAR(res_get_e_scalar("rss"), 7.2240177166711588, 1e-12);
    EXPECT_TRUE(is_missing(res_get_e_scalar("ll")));
    // Fit statistics of the plain fit: summary(f)$r.squared, $fstatistic;
    // fweights count every copy: summary(fe)$r.squared.
    ASSERT_EQ(run("regress y x1 x2"), 0);
    EXPECT_NEAR(res_get_e_scalar("r2"), 0.75417827649281666, 1e-13);
    EXPECT_NEAR(res_get_e_scalar("F"), 13.805949270055056, 1e-11);
    EXPECT_EQ(res_get_e_scalar("df_r"), 9);
    ASSERT_EQ(run("regress y x1 x2 [fw=w]"), 0);
    EXPECT_NEAR(res_get_e_scalar("r2"), 0.79035018372115928, 1e-13);
    EXPECT_EQ(res_get_e_scalar("N"), 20);
    EXPECT_EQ(res_get_e_scalar("df_r"), 17);
}

// Longley's data (employment on six economic series, 1947-1962) as
// published with certified regression values for testing least squares.
const char* const kLongley =
    "y,x1,x2,x3,x4,x5,x6\n"
    "60323,83,234289,2356,1590,107608,1947\n"
    "61122,88.5,259426,2325,1456,108632,1948\n"
    "60171,88.2,258054,3682,1616,109773,1949\n"
    "61187,89.5,284599,3351,1650,110929,1950\n"
    "63221,96.2,328975,2099,3099,112075,1951\n"
    "63639,98.1,346999,1932,3594,113270,1952\n"
    "64989,99,365385,1870,3547,115094,1953\n"
    "63761,100,363112,3578,3350,116219,1954\n"
    "66019,101.2,397469,2904,3048,117388,1955\n"
    "67857,104.6,419180,2822,2857,118734,1956\n"
    "68169,108.4,442769,2936,2798,120445,1957\n"
    "66513,110.8,444546,4681,2637,121950,1958\n"
    "68655,112.6,482704,3813,2552,123366,1959\n"
    "69564,114.2,502601,3931,2514,125368,1960\n"
    "69331,115.7,518173,4806,2572,127852,1961\n"
    "70551,116.9,554894,4007,2827,130081,1962\n";

// The certified coefficients and standard errors, to 9 significant digits.
TEST_F(RegressTest, LongleyCertifiedValues) {
    write_file(path("longley.csv"), kLongley);
    ASSERT_EQ(run("insheet using " + path("longley.csv") + ", comma double clear"), 0);
    ASSERT_EQ(run("regress y x1 x2 x3 x4 x5 x6"), 0);
    const double b[7] = {15.0618722713733, -0.358191792925910E-01, -2.02022980381683,
                         -1.03322686717359, -0.511041056535807E-01, 1829.15146461355,
                         -3482258.63459582};
    const double s[7] = {84.9149257747669, 0.334910077722432E-01, 0.488399681651699,
                         0.214274163161675, 0.226073200069370, 455.478499142212,
                         890420.383607373};
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(mat_elem("_b", 0, i), b[i], 1e-9 * std::fabs(b[i])) << i;
        EXPECT_NEAR(se(i), s[i], 1e-9 * s[i]) << i;
    }
    EXPECT_NEAR(res_get_e_scalar("rmse"), 304.854073561965, 1e-9 * 304.85);
    EXPECT_NEAR(res_get_e_scalar("r2"), 0.995479004577296, 1e-12);
    EXPECT_NEAR(res_get_e_scalar("mss"), 184172401.944494, 1e-9 * 1.8e8);
    EXPECT_NEAR(res_get_e_scalar("F"), 330.285339234588, 1e-9 * 330);
}

}  // namespace

namespace {

TEST_F(RegressTest, RobustVariancesMatchR) {
    for (const RobustFit& f : kRobust) {
        ASSERT_EQ(run(f.line), 0) << f.line;
        EXPECT_EQ(g_est_kind, EST_REGRESS_ROBUST) << f.line;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(se(i), f.se[i], 1e-12) << f.line << " " << i;
        EXPECT_EQ(res_get_e_scalar("df_r"), f.df_r) << f.line;
        char buf[RES_PAIR_BUF];
        EXPECT_STREQ(res_get_vcetype(buf), f.vcetype) << f.line;
    }
    // The model test is the Wald test on the robust variance, without the constant.
    EXPECT_EQ(res_get_e_scalar("df_m"), 2);
    const std::string out = take();
    EXPECT_NE(out.find("Number of clusters (g) = 4                             Root MSE      =  .89592\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("\nIV (2SLS) regression with robust standard errors       Number of obs =      12\n"),
              std::string::npos);
    // score() keeps the scores (here the residuals) after the command.
    ASSERT_EQ(run("regress y x1 x2, robust score(sc)"), 0);
    const int sc = var_find_exact("sc");
    ASSERT_GT(sc, 0);
    EXPECT_NEAR(dat_get_num(sc, 1), 2.98 - (kFits[0].b[0] * 9.57 + kFits[0].b[1] * 8.41 + kFits[0].b[2]), 1e-12);
}

// An observation with leverage 1 (a dummy of its own) makes the HC2 and
// HC3 variances zero; the table shows their standard errors as missing.
// The leverage sum comes out exactly 1 for some records and only near 1 for
// others (the last record here): both count as one.
// The coefficient: coef(lm(y ~ x1 + x2 + d)) with d the dummy of record 1.
TEST_F(RegressTest, LeverageOne) {
    for (const char* record : {"1", "_N", "7"}) {
        ASSERT_EQ(run(std::string("capture drop d")), 0);
        ASSERT_EQ(run(std::string("gen d = _n == ") + record), 0);
        for (const char* opt : {"hc2", "hc3"}) {
            const std::string what = std::string(opt) + " record " + record;
            ASSERT_EQ(run(std::string("regress y x1 x2 d, ") + opt), 0) << what;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j <= i; ++j) EXPECT_EQ(mat_elem("VCE", i, j), 0.0) << what << " " << i << j;
            const std::string out = take();
            if (std::string(record) == "1") {
                EXPECT_NE(out.find("      x1 |   .6478367          .          .       .              .           .\n"),
                          std::string::npos);
            }
        }
    }
}

TEST_F(RegressTest, Refusals) {
    struct Case {
        const char* line;
        int rc;
    };
    const Case cases[] = {
        {"regress y x1 x2 (z1)", 481},        // fewer instruments than regressors
        {"regress y (z1)", 198},              // no regressor before the instruments
        {"regress y x1 (z1) (z2)", 198},      // two instrument lists
        {"regress y, noconstant", 102},       // nothing to fit
        {"regress y x1, dof(0)", 198},
        {"regress y x1, dof(abc)", 198},
        {"regress y x1, bogus", 198},
        {"regress", 301},                     // nothing to replay
        {"by g: regress", 190},
        {"regress y x1 [iw=w], robust", 101},
        {"regress y x1, cluster(g) hc2", 198},   // hc2 is not read with clusters
        {"regress y x1 x2 (z1 z2 x2), hc3", 198},
    };
    ASSERT_EQ(run("sort g"), 0);
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.rc) << c.line;
    EXPECT_EQ(g_est_kind, EST_NONE);
    // Results of another estimator are not replayed.
    ASSERT_EQ(run("regress y x1"), 0);
    g_est_kind = EST_LOGIT;
    EXPECT_EQ(run("regress"), 301);
}

// Options that change the fit, each against what it must do to the
// results of the plain fit.
TEST_F(RegressTest, FitOptions) {
    ASSERT_EQ(run("regress y x1 x2"), 0);
    const double se_plain = se(0);
    const double mse = est_vce_scale();
    // mse1: the unscaled inverse; dof(): the residual degrees of freedom.
    ASSERT_EQ(run("regress y x1 x2, mse1 dof(5)"), 0);
    EXPECT_NEAR(se(0), se_plain / std::sqrt(mse), 1e-13);
    EXPECT_EQ(res_get_e_scalar("df_r"), 5);
    EXPECT_EQ(res_get_e_scalar("rmse"), 1);
    // rssmat and bmat reach the same fit by other arithmetic.
    for (const char* opt : {", rssmat", ", bmat", ", rssmat bmat"}) {
        ASSERT_EQ(run(std::string("regress y x1 x2") + opt), 0) << opt;
        EXPECT_NEAR(mat_elem("_b", 0, 0), kFits[0].b[0], 1e-12) << opt;
        EXPECT_NEAR(se(0), kFits[0].se[0], 1e-12) << opt;
    }
    // noconstant: the total is raw, no null likelihood. In R:
    //   f0 <- lm(y ~ 0 + x1 + x2); summary(f0)$r.squared; summary(f0)$fstatistic
    ASSERT_EQ(run("regress y x1 x2, noconstant"), 0);
    EXPECT_NEAR(res_get_e_scalar("r2"), 0.90531584591074543, 1e-13);
    EXPECT_NEAR(res_get_e_scalar("F"), 47.807146539923821, 1e-10);
    EXPECT_TRUE(is_missing(res_get_e_scalar("ll_0")));
    // tsscons with noconstant: the total about the mean, one model df less.
    ASSERT_EQ(run("regress y x1 x2, noconstant tsscons"), 0);
    EXPECT_EQ(res_get_e_scalar("df_m"), 1);
    EXPECT_NEAR(res_get_e_scalar("mss") + res_get_e_scalar("rss"), 29.1811, 1e-10);
}

// Collinearity: a copy of a regressor and a constant regressor are dropped;
// hascons drops the system's constant when the regressors hold one.
TEST_F(RegressTest, DroppedRegressors) {
    ASSERT_EQ(run("gen double x1b = x1"), 0);
    ASSERT_EQ(run("gen one = 1"), 0);
    ASSERT_EQ(run("regress y x1 x1b one x2"), 0);
    EXPECT_EQ(mat_elem("_b", 0, 1), 0.0);
    EXPECT_EQ(mat_elem("_b", 0, 2), 0.0);
    EXPECT_EQ(mat_elem("VCE", 1, 1), 0.0);
    EXPECT_NEAR(mat_elem("_b", 0, 0), kFits[0].b[0], 1e-12);
    EXPECT_EQ(res_get_e_scalar("df_m"), 2);
    EXPECT_EQ(res_get_e_scalar("df_r"), 9);
    std::string out = take();
    EXPECT_NE(out.find("     x1b |  (dropped)\n     one |  (dropped)\n"), std::string::npos) << out;
    ASSERT_EQ(run("regress y x1 x2 one, hascons"), 0);
    out = take();
    EXPECT_EQ(out.find("_cons"), std::string::npos) << out;
    EXPECT_NEAR(mat_elem("_b", 0, 2), kFits[0].b[2], 1e-12);
    ASSERT_EQ(run("regress y x1 x2, hascons"), 0);
    EXPECT_EQ(take().find("(Note: hascons false)\n"), 0u);
    EXPECT_NEAR(se(2), kFits[0].se[2], 1e-12);
}

// A perfect fit: r2 is 1, rss 0, F and the likelihood are not given.
TEST_F(RegressTest, PerfectFit) {
    ASSERT_EQ(run("gen double yy = 2*x1 + 1"), 0);
    ASSERT_EQ(run("regress yy x1"), 0);
    EXPECT_EQ(res_get_e_scalar("r2"), 1);
    EXPECT_EQ(res_get_e_scalar("rss"), 0);
    EXPECT_TRUE(is_missing(res_get_e_scalar("F")));
    EXPECT_TRUE(is_missing(res_get_e_scalar("ll")));
    EXPECT_NEAR(mat_elem("_b", 0, 0), 2, 1e-13);
}

// test and _predict read the posted results; by: fits each group.
TEST_F(RegressTest, PostEstimation) {
    ASSERT_EQ(run("regress y x1 x2"), 0);
    // t^2 of x1: (coef / se)^2 from summary(f)$coefficients
    ASSERT_EQ(run("test x1"), 0);
    const double t = kFits[0].b[0] / kFits[0].se[0];
    ASSERT_EQ(res_find_r("F"), 15);
    EXPECT_NEAR(res_fetch_double(), t * t, 1e-9);
    // The residuals' squares add up to e(rss).
    ASSERT_EQ(run("_predict double r, resid"), 0);
    double rss = 0;
    for (int i = 1; i <= 12; ++i) rss += std::pow(dat_get_num(var_find_exact("r"), i), 2);
    EXPECT_NEAR(rss, res_get_e_scalar("rss"), 1e-12);
    ASSERT_EQ(run("sort g"), 0);
    ASSERT_EQ(run("by g: regress y x1"), 0);
    EXPECT_EQ(res_get_e_scalar("N"), 3);
    // Groups without observations are passed over.
    ASSERT_EQ(run("by g: regress y x1 if g < 3"), 0);
    EXPECT_EQ(g_est_kind, EST_NONE);
    EXPECT_EQ(run("regress y x1 if g > 9"), 2000);
}

}  // namespace
