// Sums taken with the user's weights moved to weights that sum to the count: count x sum / total, rounded once.
#include <gtest/gtest.h>

#include <cmath>

#include "data/num_sums.h"

namespace {

struct ToCountCase {
    double sum, sum_comp, count, total, total_comp, expected;
};

// Expected values are the exact quotient rounded once, from python 3:
//   from fractions import Fraction as F
//   float(F(count) * (F(sum) + F(sum_comp)) / (F(total) + F(total_comp)))
// The first five are cases where the weights' factor rounded first,
// sum * (count / total), misses by a unit in the last place.
const ToCountCase kCases[] = {
    {-1531902.5077778203, 0, 974060, 2684705.117311959, 0, -555802.1799504308},
    {-539337972668322.94, 0, 7276367, 10398400.014893638, 0, -377406237550943.9},
    {428569.06726941414, 0, 7123250, 3273834.063553331, 0, 932486.0543217094},
    {0.04312383788113857, 0, 9782064, 27965102.926914215, 0, 0.01508451955930167},
    {3415590.7774702325, 0, 5176466, 9383352.2134154, 0, 1884261.5226795073},
    // 1e16, .375 and -1e16 under weights 1 to 4 times 1/2 (9375 / 2 over
    // 75000 / 2): the count's sum 3750 exactly.
    {4687.5, 0, 30000, 37500, 0, 3750},
    // The compensations count: 1 + 1.5 units of 2^-53 rounds up, and a
    // total a hair above 3 leaves 3 x 1 / 3 at 1.
    {1, 1.6653345369377348e-16, 1, 1, 0, 1.0000000000000002},
    {1, 0, 3, 3, 8.673617379884035e-19, 1},
};

TEST(SumToCount, RoundedOnce) {
    for (const ToCountCase& c : kCases)
        EXPECT_EQ(num_sum_to_count(NumLongSum{c.sum, c.sum_comp}, c.count, NumLongSum{c.total, c.total_comp}),
                  c.expected)
            << c.sum << " " << c.count << " " << c.total;
}

// The weights' factor keeps every bit of a weight and brings the mean weight
// into [1, 2): sums of 1e-300 and 1e300 weights stay in range.
TEST(SumToCount, WeightFactorIsAPowerOfTwo) {
    for (double mean : {2.5, 1.0, 1e-300, 1e300, 3.0e-20}) {
        const double f = num_weight_pow2(mean);
        int e = 0;
        EXPECT_EQ(std::frexp(f, &e), 0.5) << mean;
        EXPECT_GE(mean * f, 1.0) << mean;
        EXPECT_LT(mean * f, 2.0) << mean;
    }
    EXPECT_EQ(num_weight_pow2(0), 1.0);
    EXPECT_EQ(num_weight_pow2(-1), 1.0);
    EXPECT_EQ(num_weight_pow2(INFINITY), 1.0);
}

}  // namespace
