// Commands that fail, by an error or a Break, leave the matrices, scalars,
// variables and r() results they would have written as they were.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/results.h"
#include "estimation/estimation_cmds.h"
#include "matrix/mat_family.h"
#include "matrix/mat_store.h"
#include "matrix/matrix_cmds.h"
#include "models/models_cmds.h"
#include "test_support.h"

namespace {

class FailedOutputsTest : public DataTest {
protected:
    void TearDown() override {
        g_interp.break_flag = 0;
        mem_obj_drop_type(OBJ_MATRIX);
        mem_obj_drop_type(OBJ_MATRIX_ROWS);
        mem_obj_drop_type(OBJ_MATRIX_COLS);
        mem_obj_drop_type(OBJ_SCALAR);
        DataTest::TearDown();
        // A test that enlarged the memory gives the next one the default.
        if (resized_) {
            EXPECT_EQ(mem_set_size(MEM_DEFAULT_SIZE), 0);
        }
    }
    bool resized_ = false;
    // The user matrix's elements, row by row; empty when there is none.
    static std::vector<double> user(const char* name) { return user_matrix(name); }
    static double r(const char* name) { return r_scalar(name); }
    // Runs the handler with a Break pending as it starts (the dispatcher,
    // which clears the flag, is bypassed); its code.
    static int under_break(CmdHandler handler, const std::string& args) {
        g_interp.break_flag = 1;
        const int rc = run(handler, args);
        g_interp.break_flag = 0;
        return rc;
    }
};

// matrix svd polls for a Break in its iterations: a Break there leaves the
// three output matrices as they were, and a run to the end replaces them.
TEST_F(FailedOutputsTest, SvdUnderBreakKeepsItsOutputs) {
    ASSERT_EQ(run("matrix A = (1, 2 \\ 3, 4 \\ 5, 7)"), 0);
    ASSERT_EQ(run("matrix U = (1)"), 0);
    ASSERT_EQ(run("matrix W = (2, 2)"), 0);
    ASSERT_EQ(run("matrix V = (3)"), 0);
    EXPECT_NE(under_break(cmd_matrix, "svd U W V = A"), 0);
    EXPECT_EQ(user("U"), std::vector<double>{1});
    EXPECT_EQ(user("W"), (std::vector<double>{2, 2}));
    EXPECT_EQ(user("V"), std::vector<double>{3});
    take();
    ASSERT_EQ(run("matrix svd U W V = A"), 0);
    EXPECT_EQ(user("U").size(), 6u);
    EXPECT_EQ(user("V").size(), 4u);
    ASSERT_EQ(user("W").size(), 2u);
    EXPECT_NE(user("W")[0], 2);
}

// _robust replaces the variance it is given, the SRS variance and r() only
// when it ends well: a Break leaves all three as they were.
TEST_F(FailedOutputsTest, RobustUnderBreakKeepsVarianceAndResults) {
    const char* lines[] = {
        "set obs 6",
        "gen x = _n",
        "gen s = cond(mod(_n, 2), 1, -1) * _n / 4",
        "matrix V = (2, 0.5 \\ 0.5, 1)",
        "matrix colnames V = x _cons",
        "matrix rownames V = x _cons",
        "matrix S = (9)",
    };
    for (const char* l : lines) ASSERT_EQ(run(l), 0) << l;
    // A run to the end replaces V and S and posts r(N).
    ASSERT_EQ(run("_robust s, variance(V) vsrs(S)"), 0);
    EXPECT_EQ(r("N"), 6);
    EXPECT_EQ(user("S").size(), 4u);
    ASSERT_EQ(run("matrix V = (2, 0.5 \\ 0.5, 1)"), 0);
    ASSERT_EQ(run("matrix colnames V = x _cons"), 0);
    ASSERT_EQ(run("matrix rownames V = x _cons"), 0);
    ASSERT_EQ(run("matrix S = (9)"), 0);
    ASSERT_EQ(run("count if x > 2"), 0);
    EXPECT_EQ(r("N"), 4);
    take();
    EXPECT_NE(under_break(cmd__robust, "s, variance(V) vsrs(S)"), 0);
    EXPECT_EQ(user("V"), (std::vector<double>{2, 0.5, 0.5, 1}));
    EXPECT_EQ(user("S"), std::vector<double>{9});
    EXPECT_EQ(r("N"), 4);
}

// _svy likewise: its estimates, their variance and r() are kept by a Break.
TEST_F(FailedOutputsTest, SvyUnderBreakKeepsItsMatricesAndResults) {
    const char* lines[] = {
        "set obs 6", "gen x = _n", "gen w = 1 + mod(_n, 3)",
        "_svy x [pw=w], b(B) variance(V)",
    };
    for (const char* l : lines) ASSERT_EQ(run(l), 0) << l;
    EXPECT_EQ(r("N"), 6);
    ASSERT_EQ(run("matrix B = (8)"), 0);
    ASSERT_EQ(run("matrix V = (9)"), 0);
    ASSERT_EQ(run("count if x > 2"), 0);
    take();
    EXPECT_NE(under_break(cmd__svy, "x [pw=w], b(B) variance(V)"), 0);
    EXPECT_EQ(user("B"), std::vector<double>{8});
    EXPECT_EQ(user("V"), std::vector<double>{9});
    EXPECT_EQ(r("N"), 4);
}

// score replaces the stored scoring coefficients only once its variables
// are filled: a Break while they fill leaves the coefficients of the last
// score and no new variable.
TEST_F(FailedOutputsTest, ScoreUnderBreakKeepsTheCoefficients) {
    const char* lines[] = {
        "set obs 8",
        "gen x1 = _n",
        "gen x2 = _n + mod(_n, 3)",
        "gen x3 = 2 * _n - mod(_n, 2) + mod(_n, 4)",
        "factor x1 x2 x3, factors(1)",
        "score f1",
    };
    for (const char* l : lines) ASSERT_EQ(run(l), 0) << l;
    take();
    auto coefficients = [] {
        MatTypeGuard type(OBJ_EST);
        MatHandle h;
        mat_find("B", &h);
        std::vector<double> v(static_cast<size_t>(h.rows) * h.cols);
        if (h.obj) mat_read_all(&h, v.data());
        return v;
    };
    const std::vector<double> before = coefficients();
    ASSERT_EQ(before.size(), 3u);
    const int nvar = g_ds.nvar;
    EXPECT_NE(under_break(cmd_score, "f2, bartlett"), 0);
    EXPECT_EQ(coefficients(), before);
    EXPECT_EQ(g_ds.nvar, nvar);
    take();
    // The Bartlett coefficients differ, so the check above can see a change.
    ASSERT_EQ(run("score f2, bartlett"), 0);
    EXPECT_NE(coefficients(), before);
}

// A Break in _predict's loop over the observations leaves no new
// variable behind. The Break comes from a second thread, as a user's would, once
// the loop has polled a thousand times; should the loop end first, every
// prediction must be stored.
TEST_F(FailedOutputsTest, PredictUnderBreakKeepsTheVariable) {
    constexpr int N = 400000;
    resized_ = true;
    ASSERT_EQ(run("set memory 64m"), 0);
    ASSERT_EQ(run("set obs " + std::to_string(N)), 0);
    ASSERT_EQ(run("gen double x = _n"), 0);
    ASSERT_EQ(run("gen double y = 1 + 2 * x"), 0);
    ASSERT_EQ(run("regress y x"), 0);
    take();
    const int nvar = g_ds.nvar;
    const int saved_interval = g_interp.poll_interval;
    g_interp.poll_interval = 1 << 30;
    g_interp.poll_counter = 0;
    std::atomic<bool> done{false};
    std::thread breaker([&done] {
        const volatile int* counter = &g_interp.poll_counter;
        while (!done.load() && *counter < 1000) std::this_thread::yield();
        if (!done.load()) g_interp.break_flag = 1;
    });
    const int rc = run(cmd__predict, "double p");
    done = true;
    breaker.join();
    g_interp.break_flag = 0;
    g_interp.poll_interval = saved_interval;
    if (rc != 0) {
        EXPECT_EQ(g_ds.nvar, nvar);
    } else {
        ASSERT_EQ(g_ds.nvar, nvar + 1);
        EXPECT_NEAR(dat_get_num(g_ds.nvar, N), 1 + 2.0 * N, 1e-6);
    }
}

}  // namespace
