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
