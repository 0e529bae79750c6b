// matrix accum and vecaccum: cross products with the constant, deviations, means and weights.
#include <string>
#include <vector>

#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/results.h"
#include "matrix/mat_store.h"
#include "test_support.h"

namespace {

class AccumTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        ASSERT_EQ(run("set obs 4"), 0);
        ASSERT_EQ(run("gen x1 = _n"), 0);
        ASSERT_EQ(run("gen x2 = _n^2"), 0);
        ASSERT_EQ(run("gen w = _n"), 0);
        take();
    }
    void TearDown() override {
        mem_obj_drop_type(OBJ_MATRIX);
        mem_obj_drop_type(OBJ_MATRIX_ROWS);
        mem_obj_drop_type(OBJ_MATRIX_COLS);
        DataTest::TearDown();
    }
    // The user matrix row by row, with its shape.
    static std::vector<double> user(const char* name, int* rows, int* cols) { return user_matrix(name, rows, cols); }
    static double r(const char* name) { return r_scalar(name); }
};

// x1 = 1..4, x2 = x1^2: sums 10 and 30, x1'x1 = 30, x1'x2 = 100, x2'x2 = 354.
TEST_F(AccumTest, CrossProductsWithConstant) {
    EXPECT_EQ(run("matrix accum A = x1 x2"), 0);
    EXPECT_EQ(take(), "(obs=4)\n");
    int nr = 0, nc = 0;
    EXPECT_EQ(user("A", &nr, &nc), (std::vector<double>{30, 100, 10, 100, 354, 30, 10, 30, 4}));
    EXPECT_EQ(nr, 3);
    EXPECT_EQ(r("N"), 4);
    EXPECT_EQ(g_result[1], 4);
    EXPECT_EQ(run("matrix list A"), 0);
    EXPECT_NE(take().find("_cons"), std::string::npos);
    // About the means, with the means row: the constant's row keeps the sums.
    EXPECT_EQ(run("matrix accum B = x1 x2, deviations means(M)"), 0);
    EXPECT_EQ(user("B", &nr, &nc), (std::vector<double>{5, 25, 10, 25, 129, 30, 10, 30, 4}));
    EXPECT_EQ(user("M", &nr, &nc), (std::vector<double>{2.5, 7.5, 1}));
    EXPECT_EQ(nr, 1);
    // A failure leaves the old matrix as it was.
    EXPECT_EQ(run("matrix accum C = x1, noconstant"), 0);
    EXPECT_EQ(user("C", &nr, &nc), (std::vector<double>{30}));
    EXPECT_EQ(run("matrix accum C = x1 if x1 > 9"), 2000);
    EXPECT_EQ(user("C", &nr, &nc), (std::vector<double>{30}));
}

TEST_F(AccumTest, Weights) {
    // Frequency weights 1..4: N = 10, sum x1 = 30, sum x1^2 = 100.
    EXPECT_EQ(run("matrix accum A = x1 [fw=w]"), 0);
    int nr = 0, nc = 0;
    EXPECT_EQ(user("A", &nr, &nc), (std::vector<double>{100, 30, 30, 10}));
    EXPECT_EQ(r("N"), 10);
    // vecaccum of x2 on x1 with analytic weights 1..4 (sum 10 over 4
    // observations): sum w x2 x1 = 354 and sum w x2 = 100, each over 2.5.
    EXPECT_EQ(run("matrix vecaccum v = x2 x1 [aw=w]"), 0);
    EXPECT_EQ(user("v", &nr, &nc), (std::vector<double>{141.6, 40}));
    EXPECT_EQ(r("N"), 4);
    EXPECT_EQ(r("sum_w"), 10);
    EXPECT_EQ(g_result[2], 10);
    // Analytic weights 1 and 3 become 0.5 and 1.5.
    EXPECT_EQ(run("matrix vecaccum v = x1 [aw=w] if x1 == 1 | x1 == 3"), 0);
    EXPECT_EQ(user("v", &nr, &nc), (std::vector<double>{0.5 * 1 + 1.5 * 3}));
    EXPECT_EQ(run("matrix vecaccum v = x1 x2, noconstant"), 0);
    EXPECT_EQ(user("v", &nr, &nc), (std::vector<double>{100}));
    EXPECT_EQ(r("sum_w"), 4);
    EXPECT_EQ(run("matrix vecaccum v = x1, noconstant"), 198);
}

// Importance weights may sum to zero or less without deviations: N is their
// sum and the means are 0 when it is 0. x1 = 1..4 with weights -1.5, -0.5,
// 0.5, 1.5: sum w x1 = 5, sum w x1^2 = 25.
TEST_F(AccumTest, ImportanceWeightsSummingToZero) {
    int nr = 0, nc = 0;
    EXPECT_EQ(run("matrix accum A = x1 [iw=w-2.5], means(M)"), 0);
    EXPECT_EQ(take(), "(obs=0)\n");
    EXPECT_EQ(user("A", &nr, &nc), (std::vector<double>{25, 5, 5, 0}));
    EXPECT_EQ(user("M", &nr, &nc), (std::vector<double>{0, 0}));
    EXPECT_EQ(r("N"), 0);
    // Weights -2, -1, (0: out), 1.
    EXPECT_EQ(run("matrix accum A = x1 [iw=w-3]"), 0);
    EXPECT_EQ(user("A", &nr, &nc), (std::vector<double>{-2 - 4 + 16, -2 - 2 + 4, -2 - 2 + 4, -2}));
    EXPECT_EQ(r("N"), -2);
    // About the means, or without any observation, the sample is refused.
    take();
    EXPECT_EQ(run("matrix accum A = x1 [iw=w-2.5], deviations"), 2000);
    EXPECT_EQ(run("matrix accum A = x1 [iw=w] if x1 > 9"), 2000);
    EXPECT_EQ(take(), "insufficient observations\nr(2000);\nno observations\nr(2000);\n");
    EXPECT_EQ(user("A", &nr, &nc), (std::vector<double>{-2 - 4 + 16, -2 - 2 + 4, -2 - 2 + 4, -2}));
}

}  // namespace
