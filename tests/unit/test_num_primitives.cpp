// Tests of the numeric primitives: missing-aware functions, rounding, compensated sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/missing.h"
#include "data/num_extremes.h"
#include "data/num_sums.h"
#include "data/numeric.h"

TEST(NumPrimitives, DomainsGiveMissing)
{
    EXPECT_EQ(num_ln_m(0), MISSING);
    EXPECT_EQ(num_ln_m(-1), MISSING);
    EXPECT_EQ(num_sqrt_m(-0.0001), MISSING);
    EXPECT_EQ(num_sqrt_m(0), 0.0);
    EXPECT_EQ(num_sqrt_m(2.25), 1.5);
    EXPECT_DOUBLE_EQ(num_ln_m(std::exp(2.0)), 2.0);
    // e^709 is finite and stays below the missing value.
    EXPECT_LT(num_exp_m(709), MISSING);
    EXPECT_GT(num_exp_m(709), 8e307);
    EXPECT_EQ(num_exp_m(709.5), MISSING);
    EXPECT_EQ(num_exp_m(-709.5), 0.0);
    EXPECT_GT(num_exp_m(-709), 0.0);
}

TEST(NumPrimitives, Power)
{
    struct Case {
        double x, y, want;
    };
    // Small whole powers are exact products; others go through logarithms.
    const Case exact[] = {
        {0, 0, 1},          {0, 2, 0},     {0, -1, MISSING}, {MISSING, 0, 1},
        {-2, 3, -8},        {-2, 2, 4},    {-8, 1.0 / 3, MISSING},
        {10, 400, MISSING}, {10, -400, 0}, {-1.5, 1, -1.5},  {0.1, 3, (0.1 * 0.1) * 0.1},
    };
    for (const Case& c : exact)
        EXPECT_EQ(num_pow_m(c.x, c.y), c.want) << c.x << "^" << c.y;
    EXPECT_NEAR(num_pow_m(-2, 5), -32, 1e-13);
    EXPECT_NEAR(num_pow_m(-2, 4), 16, 1e-13);
    EXPECT_NEAR(num_pow_m(-2, -3), -0.125, 1e-15);
    EXPECT_NEAR(num_pow_m(2, 0.5), std::sqrt(2.0), 1e-15);
}

TEST(NumPrimitives, WholePowersAreExactWhenThePowerIsADouble)
{
    struct Case {
        double x, y, want;
    };
    // Exact powers from Python integers and fractions, each a double:
    //   3**4, 10**6, 2**53, 10**22, 7**18, 3**33, 2**1022,
    //   Fraction(3, 2)**20 == 3486784401/1048576, Fraction(1, 2)**10 == 1/1024,
    //   (-3)**4, (-2)**5, Fraction(-2)**-3 == -1/8, (-7)**17 == -232630513987207
    const Case cases[] = {
        {3, 4, 81},
        {10, 6, 1000000},
        {2, 53, 9007199254740992.0},
        {10, 22, 1e22},
        {7, 18, 1628413597910449.0},
        {3, 33, 5559060566555523.0},
        {2, 1022, 4.49423283715578976932326297697256e307},
        {1.5, 20, 3486784401.0 / 1048576.0},
        {0.5, 10, 1.0 / 1024},
        {-3, 4, 81},
        {-2, 5, -32},
        {-2, -3, -0.125},
        {-7, 17, -232630513987207.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(num_pow_m(c.x, c.y), c.want) << c.x << "^" << c.y;
    // The range stays that of exp(y ln x): 2^1023 is the missing value itself.
    EXPECT_EQ(num_pow_m(2, 1023), MISSING);
    EXPECT_EQ(num_pow_m(2, -1030), 0.0);
    EXPECT_EQ(num_pow_m(-2, 1023), MISSING);
}

TEST(NumPrimitives, TruncationAndFloor)
{
    EXPECT_EQ(num_trunc(-2.5), -2);
    EXPECT_EQ(num_trunc(2.5), 2);
    EXPECT_EQ(num_trunc(-3), -3);
    EXPECT_EQ(num_trunc(MISSING), MISSING);
    EXPECT_EQ(num_floor(-2.5), -3);
    EXPECT_EQ(num_floor(2.5), 2);
}

TEST(NumPrimitives, Rounding)
{
    struct Case {
        double x, y, want;
    };
    const Case cases[] = {
        {2.5, 1, 3},   {-2.5, 1, -2},  {7, 0, 7},   {MISSING, 0, MISSING}, {17, 5, 15},
        {17.5, 5, 20}, {MISSING, 1, MISSING},       {3, MISSING, MISSING}, {-0.5, 1, 0},
        // A whole number rounds to itself, also between 2^52 and 2^53, where
        // x + 0.5 is not a double; a value below one half rounds down.
        {4503599627370497.0, 1, 4503599627370497.0}, {-4503599627370497.0, 1, -4503599627370497.0},
        {0.49999999999999994, 1, 0},                 {-0.50000000000000011, 1, -1},
        {9007199254740991.0, 1, 9007199254740991.0}, {1e300, 1, 1e300},
        {4503599627370497.0, 2, 4503599627370498.0}, {2.4999999999999996, 1, 2},
        {0.49999999999999994, 0.5, 0.5},             {-0.3, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(num_round_to(c.x, c.y), c.want) << c.x << " to " << c.y;

    EXPECT_EQ(num_round_int(3e9), 2147483647);
    EXPECT_EQ(num_round_int(-3e9), -2147483647);
    EXPECT_EQ(num_round_int(-2147483648.0), -2147483647);
    EXPECT_EQ(num_round_int(MISSING), 2147483647);
    EXPECT_EQ(num_round_int(-0.5), 0);
    EXPECT_EQ(num_round_int(-1.6), -2);
    EXPECT_EQ(num_round_int(2147483646.2), 2147483646);
}

// Adds the values with compensation; returns the plain sum and the compensation.
static void compensated(const double* v, int n, double* sum, double* comp)
{
    *sum = 0;
    *comp = 0;
    for (int i = 0; i < n; i++) {
        double old = *sum;
        *sum = old + v[i];
        num_sum_compensate(comp, *sum, old, v[i]);
    }
}

TEST(NumPrimitives, CompensatedSumRecoversLostAddends)
{
    double sum, comp;
    const double a[] = {1e16, 1, -1e16};
    compensated(a, 3, &sum, &comp);
    EXPECT_EQ(sum, 0.0);
    EXPECT_EQ(comp, 1.0);

    // The addend larger than the running sum takes the other branch.
    const double b[] = {1, 1e100, 1, -1e100};
    compensated(b, 4, &sum, &comp);
    EXPECT_EQ(sum + comp, 2.0);

    // 0.1 ten times: the compensated total is the correctly rounded 1.
    const double c[] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
    compensated(c, 10, &sum, &comp);
    EXPECT_NE(sum, 1.0);
    EXPECT_EQ(sum + comp, 1.0);
}

// The lanes of NumCompSum: each compensates every addend, so the total is
// the exact sum rounded once wherever the cancellation falls (inside a run
// of eight, across lanes, in the tail of one to seven values, across runs
// merged). Exact totals from python 3's math.fsum on the same doubles.
TEST(NumPrimitives, LaneSumsCompensateEveryAddend)
{
    struct Case {
        std::vector<double> v;
        double exact;
    };
    std::vector<double> pattern, edges, tail;
    for (int i = 0; i < 5000; ++i) pattern.push_back(i % 3 == 0 ? 1e16 : i % 3 == 1 ? 0.375 : -1e16);
    for (int i = 1; i <= 5000; ++i)
        edges.push_back(i == 2048 || i == 4096 ? 1e16 : i == 2049 || i == 4097 ? -1e16 : 0.375);
    for (int i = 0; i < 4001; ++i) tail.push_back(i == 0 ? 1e100 : i == 4000 ? -1e100 : 1);
    const std::vector<Case> cases = {
        {{1e16, 1, -1e16}, 1.0},                     // math.fsum([1e16, 1, -1e16])
        {{1, 1e100, 1, -1e100}, 2.0},                // math.fsum([1, 1e100, 1, -1e100])
        {{1e100, 1, 1, 1, 1, 1, -1e100}, 5.0},       // math.fsum([1e100] + [1] * 5 + [-1e100])
        {std::vector<double>(10, 0.1), 1.0},         // math.fsum([0.1] * 10)
        {pattern, 10000000000000626.0},              // math.fsum([1e16, 0.375, -1e16][i % 3] for i in range(5000))
        {edges, 1873.5},                             // the same values in tests/scripts/compensated_sums.do
        {tail, 3999.0},                              // math.fsum([1e100] + [1] * 3999 + [-1e100])
    };
    for (const Case& c : cases) {
        const double* v = c.v.data();
        const long n = static_cast<long>(c.v.size());
        EXPECT_EQ(num_comp_sum(n, [=](long t) { return v[t]; }), c.exact) << n << " values";
        // Cut anywhere, the runs merged keep every addend.
        for (long cut : {1L, 3L, n / 2, n - 1}) {
            if (cut <= 0 || cut >= n) continue;
            NumCompSum a, b;
            a.add_run(cut, [=](long t) { return v[t]; });
            b.add_run(n - cut, [=](long t) { return v[cut + t]; });
            a.merge(b);
            EXPECT_EQ(a.total(), c.exact) << n << " values cut at " << cut;
        }
        // One sequential run of the engine's step gives the same total.
        double sum = 0, comp = 0;
        for (long t = 0; t < n; ++t) num_sum_add(&sum, &comp, v[t]);
        EXPECT_EQ(sum + comp, c.exact) << n << " values in sequence";
    }
}

// Each lane holds, bit for bit, what the engine's step holds after the
// lane's addends in order (values of mixed signs and magnitudes).
TEST(NumPrimitives, EachLaneIsASequentialCompensatedRun)
{
    std::vector<double> v;
    uint64_t r = 88172645463325252ULL;
    for (int i = 0; i < 1003; ++i) {
        r ^= r << 13, r ^= r >> 7, r ^= r << 17;
        const double mag = std::ldexp(1.0, static_cast<int>(r % 120) - 40);
        v.push_back((r & 1 ? -mag : mag) * (1 + static_cast<double>(r >> 40) / 16777216.0));
    }
    NumCompSum lanes;
    const double* p = v.data();
    lanes.add_run(static_cast<long>(v.size()), [=](long t) { return p[t]; });
    for (int j = 0; j < NUM_SUM_LANES; ++j) {
        double sum = 0, comp = 0;
        for (size_t t = static_cast<size_t>(j); t < v.size(); t += NUM_SUM_LANES) num_sum_add(&sum, &comp, v[t]);
        EXPECT_EQ(lanes.lane_sum(j), sum) << "lane " << j;
        EXPECT_EQ(lanes.lane_comp(j), comp) << "lane " << j;
    }
}

// The four-lane extremes keep what an in-order scan keeps, the sign of a
// zero extreme and a value passed over as NaN included, whatever the lane
// and the tail the values fall in.
TEST(NumPrimitives, MinMaxKeepsWhatAScanInOrderKeeps)
{
    const double nan = std::nan("");
    const std::vector<std::vector<double>> cases = {
        {},
        {3},
        {0.0, -0.0, 1, 2},            // +0 first, in lane 0; -0 in lane 1
        {1, -0.0, 2, 3, 0.0},         // -0 first; +0 in the tail
        {5, 4, 3, 0.0, 9, 9, 9, -0.0, 9},
        {-0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, 0.0},
        {0.0, 0.0, 0.0, -0.0, 0.0, 0.0, -0.0},  // max found as +0 in lanes 0-2, -0 never first
        {-1, -0.0, -2, 0.0, -2, -1},
        {nan, 2, nan, -7, 8, nan, 8, -7},
        {1e308, -1e308, 7, 7, 7, 7, 7, 7, 7, 7, 7},
    };
    auto bits = [](double x) {
        uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    for (double start_lo : {MISSING, 0.0, -0.0}) {
        for (const auto& x : cases) {
            double want_lo = start_lo, want_hi = -start_lo;
            for (double v : x) {
                want_lo = std::min(want_lo, v);
                want_hi = std::max(want_hi, v);
            }
            double lo = start_lo, hi = -start_lo;
            num_min_max(x.data(), static_cast<long>(x.size()), &lo, &hi);
            EXPECT_EQ(bits(lo), bits(want_lo)) << x.size() << " values from " << start_lo;
            EXPECT_EQ(bits(hi), bits(want_hi)) << x.size() << " values from " << start_lo;
        }
    }
}
