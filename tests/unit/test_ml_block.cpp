// Tests of the block sums of the likelihood evaluators: each sum over a block must be the one a loop over its one column gives, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "estimation/ml_block.h"

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A block of n observations of ncols columns of values of mixed scales, so
// that sums taken in another order would differ in their last bits.
MlBlock make_block(int n, int ncols, std::mt19937_64& gen) {
    std::uniform_real_distribution<double> u(-1, 1);
    MlBlock b;
    b.n = n;
    b.ncols = ncols;
    b.own(ncols);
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

}  // namespace
