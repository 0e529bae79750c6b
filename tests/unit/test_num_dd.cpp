// Sums of products to twice a double's precision, and the inverse and sandwich taken from them, against exact values.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/num_dd.h"

namespace {

// Each element of hi + lo, as the exact sum of the two doubles, is that of
// x x' for x = (1 + 2^-30, 1 - 2^-30): (1 + 2^-30)^2 = 1 + 2^-29 + 2^-60,
// (1 + 2^-30)(1 - 2^-30) = 1 - 2^-60, (1 - 2^-30)^2 = 1 - 2^-29 + 2^-60.
// With c = 3 (y = 3x, its rounding error ey) the sums are three times those.
TEST(NumDd, OuterKeepsEachProductExactly) {
    const double e30 = std::ldexp(1.0, -30), e29 = std::ldexp(1.0, -29), e60 = std::ldexp(1.0, -60);
    const double x[2] = {1 + e30, 1 - e30}, zero[2] = {0, 0};
    std::vector<double> hi(4, 0.0), lo(4, 0.0);
    num_dd_add_outer(hi.data(), lo.data(), x, x, zero, 2);
    EXPECT_EQ(hi[0], 1 + e29);
    EXPECT_EQ(lo[0], e60);
    EXPECT_EQ(hi[2], 1.0);
    EXPECT_EQ(lo[2], -e60);
    EXPECT_EQ(hi[3], 1 - e29);
    EXPECT_EQ(lo[3], e60);

    // A third factor: y = 3x rounded and its error carry 3 x x' exactly, to
    // the roundoff of the low part (3 (1 + 2^-29 + 2^-60) = 3 + 3 2^-29 + 3 2^-60).
    const double c = 3;
    double y[2], ey[2];
    for (int j = 0; j < 2; ++j) {
        y[j] = x[j] * c;
        ey[j] = num_dd_product_error(x[j], c, y[j]);
    }
    std::fill(hi.begin(), hi.end(), 0.0);
    std::fill(lo.begin(), lo.end(), 0.0);
    num_dd_add_outer(hi.data(), lo.data(), x, y, ey, 2);
    EXPECT_EQ(hi[0] - 3, 3 * e29);
    EXPECT_NEAR(lo[0], 3 * e60, 1e-30);
    EXPECT_EQ(hi[2], 3.0);
    EXPECT_NEAR(lo[2], -3 * e60, 1e-30);
}

// B = [[1, 1], [1, 1 + d]] has the inverse [[1 + d, -1], [-1, 1]] / d,
// exact in doubles for d = 2^-40 (and, held as 1 + (0 + 2^-60), for the
// d = 2^-60 whose B only the low part tells from a singular one). A start
// 1e-5 off (of the size a sweep leaves at this condition, 1e12) comes to
// the inverse within the roundoff.
TEST(NumDd, RefineTakesTheInverseFromTheSums) {
    struct Case {
        int bits;
        bool in_lo;
    };
    for (const Case& t : {Case{40, false}, Case{60, true}}) {
        const double d = std::ldexp(1.0, -t.bits), big = std::ldexp(1.0, t.bits);
        const std::vector<double> hi = {1, 1, 1, t.in_lo ? 1 : 1 + d};
        const std::vector<double> lo = {0, 0, 0, t.in_lo ? d : 0};
        const double want[4] = {big + 1, -big, -big, big};
        std::vector<double> x(4);
        for (int i = 0; i < 4; ++i) x[i] = want[i] * (1 + 1e-5);
        num_dd_refine_inverse(hi.data(), lo.data(), 2, x.data());
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(x[i], want[i], 4e-16 * big) << t.bits << " element " << i;
    }
}

// Kept as a pair, the inverse holds twice a double's digits: for
// B = [[1, 1], [1, 1 + d]], d = 3 2^-40, the inverse [[1/d + 1, -1/d],
// [-1/d, 1/d]] has 1/d = 2^40/3, not a double; its pair is h = 2^40/3
// rounded and (2^40 - 3h)/3, the first product's error taken exactly by
// fma. From a start 1e-5 off, x + x_lo comes within cond(B) (1.5e12) times
// the unit roundoff squared of the inverse's size (2e-20), where a double
// alone is 1e-16 off.
TEST(NumDd, RefinedPairHoldsTheInverseBeyondADouble) {
    const double d = 3 * std::ldexp(1.0, -40), b40 = std::ldexp(1.0, 40);
    const double h = b40 / 3, h_lo = -std::fma(h, 3, -b40) / 3;
    const std::vector<double> hi = {1, 1, 1, 1 + d}, lo(4, 0.0);
    const double want_hi[4] = {h + 1, -h, -h, h}, want_lo[4] = {h_lo, -h_lo, -h_lo, h_lo};
    std::vector<double> x(4), x_lo(4);
    for (int i = 0; i < 4; ++i) x[i] = want_hi[i] * (1 + 1e-5);
    num_dd_refine_inverse(hi.data(), lo.data(), 2, x.data(), x_lo.data());
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(std::fabs((x[i] - want_hi[i]) + (x_lo[i] - want_lo[i])), 2e-20 * h) << "element " << i;
}

// The sandwich x M x with x = [[2^40 + 1, -2^40], [-2^40, 2^40]] and
// M = [[1, 1], [1, 1 + 2^-60]] (the 2^-60 in the low part) is, exactly
// (Python fractions), [[2^20 + 1, -2^20], [-2^20, 2^20]]; from M's high part
// alone it would be [[1, 0], [0, 0]].
TEST(NumDd, SandwichReadsTheLowParts) {
    const double b40 = std::ldexp(1.0, 40), b20 = std::ldexp(1.0, 20);
    const std::vector<double> x = {b40 + 1, -b40, -b40, b40};
    const std::vector<double> hi = {1, 1, 1, 1}, lo = {0, 0, 0, std::ldexp(1.0, -60)};
    std::vector<double> v(4), v_lo(4);
    num_dd_sandwich(x.data(), hi.data(), lo.data(), 2, v.data(), v_lo.data());
    const double want[4] = {b20 + 1, -b20, -b20, b20};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i] + v_lo[i], want[i]) << "element " << i;
}

}  // namespace
