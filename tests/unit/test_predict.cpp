// _predict after a linear fit: fitted values, residuals, standard errors and influence statistics against R.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/results.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "test_support.h"

namespace {

// y on x1, x2 and a constant, fitted in R:
//   x1 <- 1:6; x2 <- c(2,1,4,3,6,5); y <- c(1.2,1.9,3.4,3.8,5.3,5.9)
//   f <- lm(y ~ x1 + x2); X <- model.matrix(f)[, c(2, 3, 1)]
//   coef(f); solve(crossprod(X)); summary(f)$sigma^2
const double kX1[6] = {1, 2, 3, 4, 5, 6};
const double kX2[6] = {2, 1, 4, 3, 6, 5};
const double kY[6] = {1.2, 1.9, 3.4, 3.8, 5.3, 5.9};
const double kB[3] = {0.789583333333333526, 0.222916666666666680, 0.039583333333332638};
const double kXtXinv[3][3] = {
    {0.18229166666666699, -0.15104166666666696, -0.10937500000000019},
    {-0.15104166666666696, 0.18229166666666693, -0.10937499999999979},
    {-0.10937500000000018, -0.10937499999999981, 0.93229166666666663}};
const double kMse = 0.008055555555555519;

// hatvalues(f), rstandard(f), rstudent(f), cooks.distance(f), resid(f),
// predict(f, se.fit = TRUE)$se.fit
struct StatCase {
    const char* option;
    double values[6];
};
const StatCase kCases[] = {
    {"hat", {0.58333333333333348, 0.58333333333333359, 0.33333333333333331, 0.33333333333333320,
             0.58333333333333326, 0.58333333333333337}},
    {"rstandard", {-1.29455091401053091, 1.00687293311930204, 1.36457647844202756,
                   -0.90971765229468793, -0.43151697133685307, 0.14383899044562456}},
    {"rstudent", {-1.59099025766971480, 1.01036297108183826, 1.80906806746658688,
                  -0.87287156094397478, -0.36380343755450606, 0.11785113019776562}},
    {"cooksd", {0.7820689655172344823, 0.4731034482758584292, 0.3103448275862075167,
                0.1379310344827597012, 0.0868965517241408608, 0.0096551724137943617}},
    {"residuals", {-0.0749999999999994560, 0.0583333333333329179, 0.0999999999999998807,
                   -0.0666666666666668045, -0.0250000000000003726, 0.0083333333333338554}},
    {"stdp", {0.068549792662516887, 0.068549792662516887, 0.051818772517159960,
              0.051818772517159953, 0.068549792662516873, 0.068549792662516887}},
};

class PredictTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        fresh_data();
        ASSERT_EQ(run("set obs 6"), 0);
        for (const char* v : {"x1", "x2", "y"}) ASSERT_EQ(run(std::string("gen double ") + v + " = 0"), 0);
        for (int i = 0; i < 6; ++i) {
            dat_put_num(var_find_exact("x1"), i + 1, kX1[i]);
            dat_put_num(var_find_exact("x2"), i + 1, kX2[i]);
            dat_put_num(var_find_exact("y"), i + 1, kY[i]);
        }
        post(3, false);
        take();
    }
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
    // Results as a linear fit leaves them: "_b", the unscaled "VCE", the
    // names and the "regress" record.
    void post(int df_r, bool aweighted) {
        res_clear_e();
        MatTypeGuard est_type(OBJ_EST);
        const int ms = mat_matsize();
        std::vector<double> v(static_cast<size_t>(ms) * ms, 0);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) v[static_cast<size_t>(i) * ms + j] = kXtXinv[i][j];
        ASSERT_TRUE(mat_store_row("_b", kB, 0, 2));
        ASSERT_TRUE(mat_store_sym("VCE", v.data(), 0, 2));
        char names[3 * EST_NAME_SIZE] = {};
        std::strcpy(names, "x1");
        std::strcpy(names + EST_NAME_SIZE, "x2");
        std::strcpy(names + 2 * EST_NAME_SIZE, "_cons");
        ASSERT_TRUE(mem_obj_create("varname", OBJ_EST, 3, names, sizeof names));
        RegressResults r{};
        r.mse = kMse;
        r.df_r = df_r;
        r.n_kept = 3;
        std::strcpy(r.depname, "y");
        r.has_constant = 1;
        r.aweighted = aweighted ? 1 : 0;
        ASSERT_TRUE(mem_obj_create("regress", OBJ_EST, 3, &r, sizeof r));
        g_est_kind = EST_REGRESS;
    }
    std::string label(const char* var) {
        char buf[81];
        return var_label_get(var_find_exact(var), buf);
    }
    double at(const char* var, int i) { return dat_get_num(var_find_exact(var), i); }
    MatTypeGuard type_;  // the matrix type before the test, put back after it
};

TEST_F(PredictTest, InfluenceStatisticsMatchR) {
    int n = 0;
    for (const StatCase& c : kCases) {
        const std::string var = "p" + std::to_string(n++);
        ASSERT_EQ(run("_predict double " + var + ", " + c.option), 0) << c.option;
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(at(var.c_str(), i + 1), c.values[i], 1e-12 * (1 + std::fabs(c.values[i])))
                << c.option << " " << i;
    }
    EXPECT_EQ(take(), "");
    // The default is the linear prediction, labelled as such.
    ASSERT_EQ(run("_predict double xb"), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(at("xb", i + 1), kB[0] * kX1[i] + kB[1] * kX2[i] + kB[2], 1e-13);
    EXPECT_EQ(label("xb"), "Linear prediction");
}

TEST_F(PredictTest, RangeAndMissingValues) {
    dat_put_num(var_find_exact("x2"), 2, MISSING);
    ASSERT_EQ(run("_predict double r in 1/4, resid"), 0);
    EXPECT_EQ(take(), "(3 missing values generated)\n");
    EXPECT_TRUE(is_missing(at("r", 2)));
    EXPECT_TRUE(is_missing(at("r", 5)));
    EXPECT_NEAR(at("r", 1), kCases[4].values[0], 1e-12);
    // constant(): the constant multiplies a variable, missing where it is.
    ASSERT_EQ(run("gen c = 2"), 0);
    dat_put_num(var_find_exact("c"), 3, MISSING);
    ASSERT_EQ(run("_predict double z, constant(c)"), 0);
    EXPECT_NEAR(at("z", 1), kB[0] + kB[1] * 2 + 2 * kB[2], 1e-13);
    EXPECT_TRUE(is_missing(at("z", 3)));
}

TEST_F(PredictTest, Refusals) {
    struct Case {
        const char* line;
        int rc;
    };
    // The first statistic read wins; a second is left for the option check.
    const Case cases[] = {
        {"_predict a, xb stdp", 198}, {"_predict a b, xb", 103}, {"_predict a, stddp", 198},
        {"_predict a, bogus", 198},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.rc) << c.line;
    EXPECT_EQ(var_find_exact("a"), 0);
    // The constant multiplies a number: a string variable is a type
    // mismatch and no variable is made.
    ASSERT_EQ(run("gen str3 s = \"a\""), 0);
    ASSERT_EQ(run("quietly regress y x1 x2"), 0);
    take();
    EXPECT_EQ(run("_predict a, constant(s)"), 109);
    EXPECT_NE(take().find("type mismatch"), std::string::npos);
    EXPECT_EQ(var_find_exact("a"), 0);
    // Weighted fits: only stdp and hat need no unweighted residual variance.
    post(3, true);
    EXPECT_EQ(run("_predict a, stdr"), 135);
    EXPECT_EQ(run("_predict a, cooksd"), 135);
    EXPECT_EQ(run("_predict a, hat"), 0);
    // rstudent needs more than one residual degree of freedom.
    post(1, false);
    ASSERT_EQ(run("_predict rs, rstudent"), 0);
    for (int i = 1; i <= 6; ++i) EXPECT_TRUE(is_missing(at("rs", i)));
    res_clear_e();
    EXPECT_EQ(run("_predict b"), 301);
}

TEST_F(PredictTest, LogitProbability) {
    post(3, false);
    g_est_kind = EST_LOGIT;
    ASSERT_EQ(run("gen double big = 20"), 0);
    ASSERT_EQ(run("_predict double p"), 0);
    const double xb = kB[0] * kX1[0] + kB[1] * kX2[0] + kB[2];
    EXPECT_NEAR(at("p", 1), std::exp(xb) / (1 + std::exp(xb)), 1e-15);
    EXPECT_EQ(label("p"), "Probability of positive outcome");
    g_est_kind = EST_COX;
    ASSERT_EQ(run("_predict double hz"), 0);
    EXPECT_NEAR(at("hz", 1), std::exp(xb), 1e-13);
    EXPECT_EQ(label("hz"), "Relative hazard");
    g_est_kind = EST_PROBIT;
    EXPECT_EQ(run("_predict q, resid"), 198);
}

// A perfect-prediction rule "d != 0 predicts success", as the sample
// preparation stores it: value, dropped flag, name, operators, kind, sense.
TEST_F(PredictTest, PerfectPredictionRules) {
    post(3, false);
    g_est_kind = EST_LOGIT;
    ASSERT_EQ(run("gen d = 0"), 0);
    dat_put_num(var_find_exact("d"), 2, 1);
    dat_put_num(var_find_exact("d"), 3, MISSING);
    unsigned char rec[44] = {};
    std::strcpy(reinterpret_cast<char*>(rec + 12), "d");
    rec[41] = 1;
    rec[42] = 1;
    ASSERT_TRUE(mem_obj_create("rules", OBJ_EST, 1, rec, sizeof rec));
    ASSERT_EQ(run("_predict double p"), 0);
    ASSERT_EQ(run("_predict double pr, rules"), 0);
    ASSERT_EQ(run("_predict double pa, asif"), 0);
    const double xb = kB[0] * kX1[0] + kB[1] * kX2[0] + kB[2];
    const double prob = std::exp(xb) / (1 + std::exp(xb));
    EXPECT_NEAR(at("p", 1), prob, 1e-15);
    EXPECT_NEAR(at("pr", 1), prob, 1e-15);
    // Decided by the rule: missing without rules, the outcome with it.
    EXPECT_TRUE(is_missing(at("p", 2)));
    EXPECT_EQ(at("pr", 2), 1);
    // A missing rule variable decides nothing: missing either way.
    EXPECT_TRUE(is_missing(at("p", 3)));
    EXPECT_TRUE(is_missing(at("pr", 3)));
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(is_missing(at("pa", i))) << i;
}

}  // namespace

namespace {

// Influence statistics where an observation's leverage is one or near it,
// after regress and anova fits of the commands themselves. Values from R:
//   y <- c(3.1,4.7,2.2,5.9,6.3,4.4,7.8,8.1,6.6,9.9,10.2,8.7,12.5,11.1,20.3)
//   x <- c(2,5,1,7,4,3,9,8,6,12,10,11,15,13,14); s <- as.numeric(1:15 == 15)
//   single:  d <- s*(1.1 + c/3) + .37*x; z <- x*x*c/5 + (.3 + c/11)*s
//            f <- lm(y ~ x + d + z)            (the same values for c = 1..8)
//   near:    x[15] <- 4400; f <- lm(y ~ x)
//   cell:    a <- c(1,1,1,1,2,2,2,2,3,3,3); b <- c(1,1,2,2,1,1,2,2,1,2,2)
//            y <- c(4.2,5.1,6.3,7.7,3.9,4.8,8.2,9.1,6.6,10.4,11.9)
//            f <- lm(y ~ factor(a)*factor(b))
//   hatvalues(f); rstandard(f); rstudent(f); cooks.distance(f)
//   sigma(f)*sqrt(1 - hatvalues(f))
// R takes a leverage above 1 - 10*.Machine$double.eps as 1 (lm.influence),
// which leaves NaN (here missing) for the three statistics that divide by
// 1 - h. statsmodels' OLSInfluence gives the same values at the first
// observation of each design and at the near observation (cooks_distance
// 486755.0587904, resid_studentized_external -13.368390077773); at leverage
// one within rounding it gives NaN or rounding noise, as the fit's rounding
// falls.
struct LeverageCase {
    const char* name;
    std::vector<const char*> setup;
    const char* fit;
    int at;                       // the observation singled out
    double first[5], last[5];     // hat rstandard rstudent cooksd stdr at 1 and at
};
const char* const kLeverageStats[5] = {"hat", "rstandard", "rstudent", "cooksd", "stdr"};
const LeverageCase kLeverageCases[] = {
    {"single c=1",
     {"gen s = _n == 15", "gen double d = s*(1.1 + 1/3) + .37*x", "gen double z = x*x*1/5 + (.3 + 1/11)*s"},
     "regress y x d z", 15,
     {0.26823027718550152, -0.37633798196227375, -0.36115675248086748, 0.012978648604868571, 0.70905505813897785},
     {1, MISSING, MISSING, MISSING, 0}},
    {"single c=5",
     {"gen s = _n == 15", "gen double d = s*(1.1 + 5/3) + .37*x", "gen double z = x*x*5/5 + (.3 + 5/11)*s"},
     "regress y x d z", 15,
     {0.26823027718550163, -0.37633798196228163, -0.36115675248087514, 0.012978648604869124, 0.70905505813897807},
     {1, MISSING, MISSING, MISSING, 0}},
    {"near", {"replace x = 4400 in 15"}, "regress y x", 15,
     {0.071611431279980695, -1.4066599262862161, -1.4677874549651158, 0.076313400213350591, 2.9365365435230153},
     {0.99998748665477644, -3.490275149196302, -13.368390077314684, 486755.05876431166, 0.010780954936032611}},
    {"cell",
     {"keep in 1/11", "gen a = cond(_n <= 4, 1, cond(_n <= 8, 2, 3))", "gen b = 1 + inlist(_n, 3, 4, 7, 8, 10, 11)",
      "replace y = 4.2 in 1", "replace y = 5.1 in 2", "replace y = 6.3 in 3", "replace y = 7.7 in 4",
      "replace y = 3.9 in 5", "replace y = 4.8 in 6", "replace y = 8.2 in 7", "replace y = 9.1 in 8",
      "replace y = 6.6 in 9", "replace y = 10.4 in 10", "replace y = 11.9 in 11"},
     "anova y a b a*b", 9,
     {0.50000000000000022, -0.78098640131320163, -0.74548382990632445, 0.10165662650602429, 0.57619441163551743},
     {1, MISSING, MISSING, MISSING, 0}},
};
const double kLevY[15] = {3.1, 4.7, 2.2, 5.9, 6.3, 4.4, 7.8, 8.1, 6.6, 9.9, 10.2, 8.7, 12.5, 11.1, 20.3};
const double kLevX[15] = {2, 5, 1, 7, 4, 3, 9, 8, 6, 12, 10, 11, 15, 13, 14};

class LeverageOneTest : public DataTest {};

TEST_F(LeverageOneTest, InfluenceAtLeverageOneIsMissing) {
    for (const LeverageCase& c : kLeverageCases) {
        fresh_data();
        ASSERT_EQ(run("set obs 15"), 0);
        ASSERT_EQ(run("gen double y = 0"), 0);
        ASSERT_EQ(run("gen double x = 0"), 0);
        for (int i = 0; i < 15; ++i) {
            dat_put_num(var_find_exact("y"), i + 1, kLevY[i]);
            dat_put_num(var_find_exact("x"), i + 1, kLevX[i]);
        }
        for (const char* line : c.setup) ASSERT_EQ(run(line), 0) << c.name << ": " << line;
        ASSERT_EQ(run(std::string("quietly ") + c.fit), 0) << c.name;
        for (int k = 0; k < 5; ++k) {
            const std::string var = std::string("p") + std::to_string(k);
            ASSERT_EQ(run("_predict double " + var + ", " + kLeverageStats[k]), 0) << c.name;
            const int v = var_find_exact(var.c_str());
            const double got[2] = {dat_get_num(v, 1), dat_get_num(v, c.at)};
            const double want[2] = {c.first[k], c.last[k]};
            for (int j = 0; j < 2; ++j) {
                const std::string where = std::string(c.name) + " " + kLeverageStats[k] + (j ? " at the point" : " at 1");
                if (is_missing(want[j])) EXPECT_TRUE(is_missing(got[j])) << where << ": " << got[j];
                else EXPECT_NEAR(got[j], want[j], 1e-9 * (1 + std::fabs(want[j]))) << where;
            }
        }
        res_clear_e();
    }
}

}  // namespace
