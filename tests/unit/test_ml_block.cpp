// Tests of the block sums of the likelihood evaluators: each sum over a block must be the one a loop over its one column gives, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "data/dataset.h"
#include "data/variables.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_sample.h"
#include "estimation/ml_block.h"
#include "test_support.h"

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A block of n observations of ncols columns of values of mixed scales, so
// that sums taken in another order would differ in their last bits.
MlBlock make_block(int n, int ncols, std::mt19937_64& gen) {
    std::uniform_real_distribution<double> u(-1, 1);
    MlBlock b;
    b.n = n;
    b.ncols = ncols;
    b.x.assign(static_cast<size_t>(ncols) * ML_BLOCK_OBS, 0.0);
    for (int j = 0; j < ncols; ++j)
        for (int t = 0; t < n; ++t) b.x[static_cast<size_t>(j) * ML_BLOCK_OBS + t] = u(gen) * std::pow(10.0, j % 5);
    return b;
}

// The sums as a plain loop forms them: from zero, in observation order,
// the weight times column i rounded before it multiplies column j.
double column_sum(const MlBlock& b, const double* d, int i, int j) {
    double s = 0;
    for (int t = 0; t < b.n; ++t) s += (d[t] * b.col(i)[t]) * b.col(j)[t];
    return s;
}
double vector_sum(const MlBlock& b, const double* v, int j) {
    double s = 0;
    for (int t = 0; t < b.n; ++t) s += v[t] * b.col(j)[t];
    return s;
}

TEST(MlBlock, SumsAreThoseOfOneColumnAtATime) {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> u(0.01, 3);
    constexpr int STRIDE = 40;
    // Column counts below, at and between the widths of the vectors, and
    // partial and full blocks.
    for (int ncols : {1, 3, 4, 5, 8, 11, 12, 13, 17}) {
        for (int n : {1, 7, ML_BLOCK_OBS}) {
            MlBlock b = make_block(n, ncols, gen);
            std::vector<double> d(ML_BLOCK_OBS), v(ML_BLOCK_OBS);
            for (int t = 0; t < n; ++t) d[t] = u(gen), v[t] = u(gen) - 1.5;
            // H starts from values that the sums are added to; the lower
            // triangle of a diagonal block is left as it was.
            std::vector<double> H(static_cast<size_t>(STRIDE) * STRIDE), g(STRIDE);
            for (size_t e = 0; e < H.size(); ++e) H[e] = 0.25 * static_cast<double>(e % 7);
            for (int j = 0; j < STRIDE; ++j) g[j] = 0.5 * j;
            const std::vector<double> H0 = H, g0 = g;
            ml_block_xv(b, v.data(), g.data());
            ml_block_xdx(b, d.data(), H.data(), STRIDE, 0, 0);
            // An off-diagonal block (as the equations of a multinomial
            // model place them) takes every element.
            const int c0 = ncols + 1;
            ml_block_xdx(b, d.data(), H.data(), STRIDE, 0, c0);
            for (int j = 0; j < ncols; ++j)
                EXPECT_TRUE(same_bits(g[j], g0[j] + vector_sum(b, v.data(), j))) << ncols << " " << n << " g " << j;
            for (int j = ncols; j < STRIDE; ++j) EXPECT_EQ(g[j], g0[j]);
            for (int i = 0; i < ncols; ++i)
                for (int j = 0; j < ncols; ++j) {
                    const size_t at = static_cast<size_t>(i) * STRIDE + j;
                    const double want = j >= i ? H0[at] + column_sum(b, d.data(), i, j) : H0[at];
                    EXPECT_TRUE(same_bits(H[at], want)) << ncols << " " << n << " H " << i << "," << j;
                    const size_t off = at + c0;
                    EXPECT_TRUE(same_bits(H[off], H0[off] + column_sum(b, d.data(), i, j)))
                        << ncols << " " << n << " off " << i << "," << j;
                }
        }
    }
}

// A pass of a reader: every block's contents in the order served.
struct Pass {
    std::vector<int> n, obs, outcome;
    std::vector<double> values;   // weight, offset, dependent, extra and regressor columns
};

Pass read_pass(MlBlockReader& r, int stop_after = -1) {
    Pass p;
    MlBlock b;
    int rc = 0;
    r.rewind();
    while ((stop_after < 0 || static_cast<int>(p.n.size()) < stop_after) && r.next(&b, &rc)) {
        p.n.push_back(b.n);
        for (int t = 0; t < b.n; ++t) {
            p.obs.push_back(b.obs[t]);
            p.outcome.push_back(b.outcome[t]);
            for (const std::vector<double>* col : {&b.w, &b.off, &b.y, &b.extra}) p.values.push_back((*col)[t]);
            for (int j = 0; j < b.ncols; ++j) p.values.push_back(b.col(j)[t]);
        }
    }
    EXPECT_EQ(rc, 0);
    return p;
}

void expect_same(const Pass& a, const Pass& b, const char* what) {
    EXPECT_EQ(a.n, b.n) << what;
    EXPECT_EQ(a.obs, b.obs) << what;
    EXPECT_EQ(a.outcome, b.outcome) << what;
    ASSERT_EQ(a.values.size(), b.values.size()) << what;
    for (size_t i = 0; i < a.values.size(); ++i) ASSERT_TRUE(same_bits(a.values[i], b.values[i])) << what << " " << i;
}

using MlBlockReaderTest = DataTest;

// Later passes served from the blocks the first pass kept are the passes
// read from the records: with observations out of the sample, a whole
// block and the last blocks without any, weights, an offset, the dependent
// and an extra variable, and a first pass stopped part way.
TEST_F(MlBlockReaderTest, KeptBlocksServeThePassesTheRecordsGive) {
    const int nobs = 5 * ML_BLOCK_OBS + 37;
    fresh_data();
    ASSERT_EQ(run("set obs " + std::to_string(nobs)), 0);
    ASSERT_EQ(run("gen double y = mod(_n, 7)"), 0);
    ASSERT_EQ(run("gen double x1 = _n / 3"), 0);
    ASSERT_EQ(run("gen float x2 = -_n * 1.1"), 0);
    ASSERT_EQ(run("gen double w = 1 + mod(_n, 5) / 4"), 0);
    ASSERT_EQ(run("gen double off = _n / 1e4"), 0);
    ASSERT_EQ(run("gen double ex = _n * _n"), 0);
    // 0 out of the sample, 1 and 2 the outcomes: none in the second block
    // or after observation 4 * ML_BLOCK_OBS + 100.
    ASSERT_EQ(run("gen long code = 1 + mod(_n, 2)"), 0);
    ASSERT_EQ(run("replace code = 0 if mod(_n, 3) == 0 | (_n > " + std::to_string(ML_BLOCK_OBS) + " & _n <= " +
                  std::to_string(2 * ML_BLOCK_OBS) + ") | _n > " + std::to_string(4 * ML_BLOCK_OBS + 100)),
              0);
    g_est_sample.code = var_find_exact("code");
    g_est_sample.weight = var_find_exact("w");
    g_est_model = EstModel{};
    g_est_model.nvars = 3;
    g_est_model.vars = {var_find_exact("y"), var_find_exact("x1"), var_find_exact("x2")};
    g_est_model.ops = {VarElemOps{0, 0}, VarElemOps{0, 0}, VarElemOps{0, 0}};
    g_est_model.first = 1;
    g_est_model.last = nobs;
    MlContext ctx{};
    ctx.has_constant = 1;
    ctx.weighted = 1;
    ctx.offset_var = var_find_exact("off");
    const int extra = var_find_exact("ex");

    MlBlockReader plain(&ctx, true, extra);
    const Pass want = read_pass(plain);
    ASSERT_EQ(want.n.size(), 4u);
    EXPECT_FALSE(plain.keeping());

    MlBlockReader kept(&ctx, true, extra);
    kept.keep_blocks();
    ASSERT_TRUE(kept.keeping());   // the records of a small dataset are wide
    read_pass(kept, 2);            // stopped part way: nothing is served from it
    expect_same(read_pass(kept), want, "first whole pass");
    // The records change under the reader, so that a pass that read them
    // again would differ: the later passes come from the kept blocks.
    ASSERT_EQ(run("replace x1 = -1"), 0);
    expect_same(read_pass(kept), want, "second pass");
    expect_same(read_pass(kept), want, "third pass");
    const Pass now = read_pass(plain);
    EXPECT_NE(now.values, want.values);
}

}  // namespace
