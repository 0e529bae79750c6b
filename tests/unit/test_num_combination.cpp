// The constant's combination of columns refined to twice a double's precision: from whole sums, and in the data.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "matrix/num_combination.h"

namespace {

// Columns held in memory (row-major, k per row), read as a fit reads its
// data, with unit weights.
struct Rows : NumCombinationData {
    std::vector<double> x;
    int k = 0;
    int passes = 0;
    int combination_residuals(const int* use, const double* hi, const double* lo, int nuse, double* g,
                              double* worst) override {
        ++passes;
        *worst = 0;
        for (int u = 0; u < nuse; ++u) g[u] = 0;
        for (size_t r = 0; r * k < x.size(); ++r) {
            const double* row = x.data() + r * k;
            std::vector<double> v(static_cast<size_t>(nuse));
            double terms = 0;
            for (int u = 0; u < nuse; ++u) {
                v[static_cast<size_t>(u)] = row[use[u]];
                terms += std::fabs(hi[u] * v[static_cast<size_t>(u)]);
            }
            const double e = num_combination_excess(hi, lo, v.data(), nuse);
            *worst = std::max(*worst, std::fabs(e) / terms);
            for (int u = 0; u < nuse; ++u) g[u] += v[static_cast<size_t>(u)] * e;
        }
        return 0;
    }
};

// Three cells of dummies times 0.1 (as stored), and the columns' cross
// products about zero.
Rows tenths() {
    Rows d;
    d.k = 3;
    const int cell[7] = {0, 1, 2, 0, 1, 2, 0};
    for (int c : cell)
        for (int j = 0; j < 3; ++j) d.x.push_back(j == c ? 0.1 : 0.0);
    return d;
}

std::vector<double> gram_of(const Rows& d) {
    std::vector<double> g(static_cast<size_t>(d.k) * d.k, 0.0);
    for (size_t r = 0; r * d.k < d.x.size(); ++r)
        for (int i = 0; i < d.k; ++i)
            for (int j = 0; j < d.k; ++j) g[static_cast<size_t>(i) * d.k + j] += d.x[r * d.k + i] * d.x[r * d.k + j];
    return g;
}

// No double makes 10 * 0.1 exactly 1: the share is 10 and its low part
// 1/0.1 - 10 on the stored 0.1, from Python:
//   float(1 / Fraction(0.1) - 10)   # -5.551115123125783e-16
// From shares a few units in their last place off, both cells' pairs come
// out at that value, and the combination is then the constant at every row
// to the pair's precision.
TEST(NumCombination, DummiesTimesATenthHeldAsAPair) {
    Rows d = tenths();
    const std::vector<double> gram = gram_of(d);
    const int use[3] = {0, 1, 2};
    double hi[3] = {10 + 0x1p-49, 10 - 0x1p-50, 10 + 0x1p-48}, lo[3];
    ASSERT_EQ(num_combination_refine(&d, use, 3, gram.data(), hi, lo), 0);
    for (int u = 0; u < 3; ++u) {
        EXPECT_EQ(hi[u], 10.0);
        EXPECT_NEAR(lo[u], -5.551115123125783e-16, 1e-30);
    }
    const double row[3] = {0, 0.1, 0};
    EXPECT_LE(std::fabs(num_combination_excess(hi, lo, row, 3)), 1e-31);
}

// Dummies (0 and 1) make up the constant with every share exactly 1: from
// whole sums (counts) no pass is needed and the shares come out whole, no
// low part; from the data the same, and the shares as given are left alone
// once a pass finds every row exact.
TEST(NumCombination, DummiesComeOutWhole) {
    const double gram[9] = {3, 0, 0, 0, 2, 0, 0, 0, 2};
    const double sums[3] = {3, 2, 2};
    double hi[3] = {1 + 0x1p-50, 1 - 0x1p-51, 1 + 0x1p-52}, lo[3];
    num_combination_refine_whole(gram, sums, 3, hi, lo);
    for (int u = 0; u < 3; ++u) {
        EXPECT_EQ(hi[u], 1.0);
        EXPECT_EQ(lo[u], 0.0);
    }
    Rows d;
    d.k = 3;
    for (int c : {0, 1, 2, 0, 1, 2, 0})
        for (int j = 0; j < 3; ++j) d.x.push_back(j == c ? 1.0 : 0.0);
    const int use[3] = {0, 1, 2};
    double h2[3] = {1 + 0x1p-50, 1 - 0x1p-51, 1 + 0x1p-52}, l2[3];
    ASSERT_EQ(num_combination_refine(&d, use, 3, gram, h2, l2), 0);
    for (int u = 0; u < 3; ++u) {
        EXPECT_EQ(h2[u], 1.0);
        EXPECT_EQ(l2[u], 0.0);
    }
    d.passes = 0;
    ASSERT_EQ(num_combination_refine(&d, use, 3, gram, h2, l2), 0);
    EXPECT_EQ(d.passes, 1);
}

// The shares of k columns, refined from the sums where every column in the
// combination is whole and in the data otherwise; a column outside it
// (share 0) is neither read nor given a share. Columns: x (outside), two
// dummies.
TEST(NumCombination, SharesFromSumsOrData) {
    Rows d;
    d.k = 3;
    const double xs[5] = {0.3, 1.7, -2.1, 0.4, 5.5};
    for (int r = 0; r < 5; ++r) {
        d.x.push_back(xs[r]);
        d.x.push_back(r % 2 == 0 ? 1.0 : 0.0);
        d.x.push_back(r % 2 == 0 ? 0.0 : 1.0);
    }
    const std::vector<double> raw = gram_of(d);
    const double totals[3] = {3.8, 3, 2};
    const unsigned char whole[3] = {0, 1, 1};
    double cons[3] = {0, 1 + 0x1p-51, 1 - 0x1p-52}, low[3];
    ASSERT_EQ(num_combination_refine_shares(&d, raw.data(), 3, totals, whole, cons, low, 3), 0);
    EXPECT_EQ(d.passes, 0);
    EXPECT_EQ(cons[0], 0.0);
    EXPECT_EQ(cons[1], 1.0);
    EXPECT_EQ(cons[2], 1.0);
    double again[3] = {0, 1 + 0x1p-51, 1 - 0x1p-52};
    ASSERT_EQ(num_combination_refine_shares(&d, raw.data(), 3, nullptr, nullptr, again, low, 3), 0);
    EXPECT_GT(d.passes, 0);
    EXPECT_EQ(again[0], 0.0);
    EXPECT_EQ(again[1], 1.0);
    EXPECT_EQ(again[2], 1.0);
    EXPECT_EQ(low[1], 0.0);
    EXPECT_EQ(low[2], 0.0);
}

}  // namespace
