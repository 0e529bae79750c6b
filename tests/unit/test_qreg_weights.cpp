// _qreg with frequency weights counts the observations as often as their weights say, as the expanded data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/dataset.h"
#include "data/variables.h"
#include "engine/results.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "tests/unit/test_support.h"

namespace {

// Twelve observations; f = 1 + mod(_n, 3) sums to 24, so the weighted data
// stand for 24 rows, the expanded data hold 24 rows, and a fit of two
// coefficients has 22 residual degrees of freedom. The fits from R:
//   library(quantreg); f <- 1 + (1:12 %% 3); m <- rq(y ~ x, tau = q, weights = f)
//   coef(m); 2 * sum(f * resid(m) * (q - (resid(m) < 0)))
const double kY[12] = {3.1, 4.7, 2.2, 5.9, 6.3, 4.4, 7.8, 8.1, 6.6, 9.9, 10.2, 8.7};
const double kX[12] = {2, 5, 1, 7, 4, 3, 9, 8, 6, 12, 10, 11};

class QregWeights : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        fresh_data();
        ASSERT_EQ(run("set obs 12"), 0);
        ASSERT_EQ(run("gen double y = 0"), 0);
        ASSERT_EQ(run("gen double x = 0"), 0);
        for (int i = 0; i < 12; ++i) {
            dat_put_num(var_find_exact("y"), i + 1, kY[i]);
            dat_put_num(var_find_exact("x"), i + 1, kX[i]);
        }
        ASSERT_EQ(run("gen f = 1 + mod(_n, 3)"), 0);
    }
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
    // The counts a fit leaves: r(N) and the residual degrees of freedom and
    // count of its "regress" record.
    struct Counts {
        double N = 0, df_r = 0, sum_w = 0, b_x = 0, b_cons = 0, adev = 0;
    };
    Counts fit(const std::string& line) {
        Counts c;
        EXPECT_EQ(run("quietly " + line), 0) << line;
        c.N = g_result[1];
        c.adev = g_result[9];
        RegressResults r{};
        EXPECT_TRUE(est_regress_read(&r)) << line;
        c.df_r = r.df_r;
        c.sum_w = r.sum_w;
        c.b_x = est_matrix_elem("_b", 0, 0);
        c.b_cons = est_matrix_elem("_b", 0, 1);
        return c;
    }
};

struct RqFit {
    const char* q;
    double b_x, b_cons, adev;
};
const RqFit kRq[] = {
    {".25", 0.74285714285714288, 0.98571428571428643, 11.657142857142855},
    {".5", 0.68000000000000005, 1.7400000000000002, 18.039999999999996},
};

TEST_F(QregWeights, FrequencyWeightsCountAsTheExpandedRows) {
    for (const RqFit& r : kRq) {
        const char* q = r.q;
        const std::string opts = std::string(", quantile(") + q + ")";
        const Counts aw = fit("_qreg y x [aw=f]" + opts);
        // Analytic weights do not change the count of observations.
        EXPECT_EQ(aw.N, 12) << q;
        EXPECT_EQ(aw.df_r, 10) << q;
        const Counts fw = fit("_qreg y x [fw=f]" + opts);
        EXPECT_EQ(fw.N, 24) << q;
        EXPECT_EQ(fw.df_r, 22) << q;
        EXPECT_EQ(fw.sum_w, 24) << q;
        EXPECT_NEAR(fw.b_x, r.b_x, 1e-12) << q;
        EXPECT_NEAR(fw.b_cons, r.b_cons, 1e-12) << q;
        EXPECT_NEAR(fw.adev, r.adev, 1e-12) << q;
        ASSERT_EQ(run("preserve"), 0);
        ASSERT_EQ(run("expand f"), 0);
        const Counts ex = fit("_qreg y x" + opts);
        ASSERT_EQ(run("restore"), 0);
        EXPECT_EQ(ex.N, 24) << q;
        EXPECT_EQ(ex.df_r, 22) << q;
        // The same fit: the weighted and the expanded data have one minimum.
        EXPECT_NEAR(fw.b_x, ex.b_x, 1e-12) << q;
        EXPECT_NEAR(fw.b_cons, ex.b_cons, 1e-12) << q;
        EXPECT_NEAR(fw.adev, ex.adev, 1e-12) << q;
    }
}

}  // namespace
