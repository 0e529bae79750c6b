// Tests of the normal-distribution and trigonometric kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "data/missing.h"
#include "data/numeric.h"

// Reference values are the exact functions evaluated with mpmath at 40 digits.

namespace {

struct Ref1 {
    double x, want;
};

struct Ref3 {
    double h, k, r, want;
};

}  // namespace

TEST(NumNormal, DensityUsesItsConstantAndUnderflowsToZero)
{
    EXPECT_EQ(num_normden(0), 1 / 2.506628274631);
    EXPECT_NEAR(num_normden(1), 0.24197072451914337, 1e-12);
    EXPECT_GT(num_normden(37.6), 0.0);
    EXPECT_EQ(num_normden(37.7), 0.0);
    EXPECT_EQ(num_normden(-40), 0.0);
}

TEST(NumNormal, ProbabilityMatchesExactValuesOnBothSidesOfTheSplits)
{
    const Ref1 cases[] = {
        {-12, 1.776482112077679e-33},    {-10, 7.6198530241605261e-24},
        {-5, 2.8665157187919391e-7},     {-3.5, 0.00023262907903552504},
        {-2.33, 0.0099030755591642502},  {-1, 0.15865525393145705},
        {-0.3, 0.38208857781104737},     {0.2, 0.57925970943910303},
        {1, 0.84134474606854295},        {2.5, 0.99379033467422386},
        {3.49, 0.99975848972643216},     {3.51, 0.99977594665300891},
        {5, 0.99999971334842812},        {8, 0.99999999999999938},
    };
    for (const Ref1& c : cases)
        EXPECT_NEAR(num_normprob(c.x), c.want, 2e-15 * c.want) << "z = " << c.x;
    // The last point of the lower series: 0.5 - s loses about two digits.
    EXPECT_NEAR(num_normprob(-2.32), 0.010170438668719682, 2e-14 * 0.0102);
}

TEST(NumNormal, ProbabilityLimits)
{
    EXPECT_EQ(num_normprob(0), 0.5);
    EXPECT_EQ(num_normprob(9), 1.0);
    EXPECT_EQ(num_normprob(-40), 0.0);
    EXPECT_EQ(num_normprob(MISSING), MISSING);
    for (double z : {0.1, 0.7, 1.9, 2.6, 3.2, 4.4})
        EXPECT_NEAR(num_normprob(z) + num_normprob(-z), 1.0, 4e-16) << z;
}

// The probabilities of many values computed together are those of one value
// at a time to the bit: the series of four values run side by side, each
// for as many terms as its own, among values that take the direct answers,
// the continued fraction, missing and NaN, in groups of every size.
TEST(NumNormal, ProbabilitiesTogetherAreThoseOfOneValueAtATime)
{
    std::vector<double> z = {0.0,    -0.0,      1e-300, -1e-300, 0.5,     -0.5,      2.32,
                             -2.32,  2.3200001, -2.3200001, 3.5,  -3.5,    3.5000001, -3.5000001,
                             8.3,    -8.3,      40,      -40,    MISSING, std::nan(""), 1.0,
                             -1.0,   0.05,      -3.2,    3.2,    1e-8,    -37.5};
    std::mt19937_64 gen(11);
    std::normal_distribution<double> normal(0, 1.5);
    for (int i = 0; i < 400; ++i) z.push_back(normal(gen));
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (size_t n : {z.size(), size_t{1}, size_t{3}, size_t{5}, size_t{9}}) {
        std::vector<double> out(n, -1.0), den(n, -1.0);
        num_normprob_n(z.data(), out.data(), static_cast<int>(n), den.data());
        for (size_t i = 0; i < n; ++i) {
            EXPECT_TRUE(same(out[i], num_normprob(z[i]))) << n << " " << z[i];
            EXPECT_TRUE(same(den[i], num_normden(z[i]))) << n << " " << z[i];
        }
    }
}

TEST(NumNormal, InverseFollowsAs241)
{
    const Ref1 cases[] = {
        {1e-20, -9.2623400897984076},          {1e-10, -6.3613409024040562},
        {0.001, -3.0902323061678135},          {0.02425, -1.9729610513118848},
        {0.075, -1.4395314709384559},          {0.3, -0.52440051270804082},
        {0.8, 0.84162123357291436},            {0.975, 1.9599639845400539},
        {0.999, 3.0902323061678133},           {0.999999999999, 7.0344869100478352},
    };
    for (const Ref1& c : cases)
        EXPECT_NEAR(num_invnorm(c.x), c.want, 1e-15 * std::fabs(c.want)) << "p = " << c.x;
    EXPECT_EQ(num_invnorm(0.5), 0.0);
    EXPECT_EQ(num_invnorm(0), MISSING);
    EXPECT_EQ(num_invnorm(1), MISSING);
    EXPECT_EQ(num_invnorm(MISSING), MISSING);
    EXPECT_EQ(num_invnorm(-0.1), MISSING);
    EXPECT_NEAR(num_normprob(num_invnorm(0.123)), 0.123, 1e-15);
}

TEST(NumNormal, BivariateMatchesIntegration)
{
    // Integration as in BivariateTails below.
    const Ref3 cases[] = {
        {1, 2, 0.3, 0.82728251153508305},     {-1, 2, 0.3, 0.15781093748898375},
        {1, -2, 0.3, 0.021905815505705905},   {-1, -2, 0.3, 0.008687897414719306},
        {-1, -2, -0.7, 3.5826090568618507e-6}, {0.5, 0.5, 0.9, 0.62825081247823496},
        {2, 3, -0.99, 0.9758999700201907},    {-0.3, 0.4, 0.999, 0.38208857781104737},
        {3, -3, 0.5, 0.0013498979601550727},  {0.7, 0.1, -0.2, 0.38451339923026828},
        // Tiny h and k: the series must end though its terms are rounding residue.
        {0.001, 0.001, 0, 0.2503991013688011}, {1e-5, 1e-5, 0, 0.25000398943871944},
        {1e-9, 1e-9, 0.5, 0.33333333373227561}, {0.003, 0.002, 0.1, 0.26694035051883201},
    };
    for (const Ref3& c : cases)
        EXPECT_NEAR(num_binorm(c.h, c.k, c.r), c.want, 1e-12 * c.want)
            << "binorm(" << c.h << ", " << c.k << ", " << c.r << ")";
}

TEST(NumNormal, BivariateTails)
{
    // Small probabilities keep their relative precision, also beyond -8.
    // mpmath at 40 digits, integrating dnorm times pnorm:
    //   def binorm(h, k, r):
    //       lo, up, s = min(h, k), max(h, k), sqrt(1 - r*r)
    //       return quad(lambda x: npdf(x)*ncdf((up - r*x)/s), [-inf, lo-10, lo-3, lo-1, lo])
    const Ref3 cases[] = {
        {-7.9, 7.9, 0.3, 1.3945171466592643e-15},   {-1, -2, -0.9, 2.2604200102619489e-13},
        {-9, 0, 0.5, 1.1285883203184995e-19},       {-7.9, 0.5, -0.5, 3.6299991492733068e-20},
        {-8.4, 8.2, -0.99, 1.9521605077363122e-18}, {-3, 8.5, -0.99, 0.001349898031630085},
        {-2, -3, 0.7, 0.00088529602258194477},      {-5, -5, 0, 8.2169123660812674e-14},
    };
    for (const Ref3& c : cases)
        EXPECT_NEAR(num_binorm(c.h, c.k, c.r), c.want, 1e-12 * c.want)
            << "binorm(" << c.h << ", " << c.k << ", " << c.r << ")";
}

TEST(NumNormal, BivariateLimits)
{
    EXPECT_NEAR(num_binorm(0, 0, 0), 0.25, 1e-15);
    EXPECT_NEAR(num_binorm(0, 0, 0.5), 1.0 / 3, 1e-9);
    EXPECT_EQ(num_binorm(1, 2, 1.0001), MISSING);
    EXPECT_EQ(num_binorm(MISSING, 0, 0.5), MISSING);
    EXPECT_EQ(num_binorm(0, 0, MISSING), MISSING);
    EXPECT_EQ(num_binorm(9, 1, 0.2), num_normprob(1));
    EXPECT_EQ(num_binorm(0.3, 1.2, 1), num_normprob(0.3));
    EXPECT_EQ(num_binorm(1, -1, -1), 0.0);
    EXPECT_NEAR(num_binorm(1, 0.5, -1), num_normprob(1) + num_normprob(0.5) - 1, 1e-15);
    // r = -1: P(-k <= X <= h) as a difference of two upper tails.
    EXPECT_NEAR(num_binorm(9, -8.5, -1), num_normprob(-8.5) - num_normprob(-9), 1e-15 * num_normprob(-8.5));
}

TEST(NumNormal, NicholsonV)
{
    EXPECT_EQ(num_nicholson_v(0, 1), 0.0);
    EXPECT_EQ(num_nicholson_v(1, 0), 0.0);
    EXPECT_EQ(num_nicholson_v(-1, 0.5), -num_nicholson_v(1, 0.5));
    EXPECT_EQ(num_nicholson_v(-1, -0.5), num_nicholson_v(1, 0.5));
    // Over a wedge of angle atan(a) reaching to infinity the mass is atan(a)/(2 pi).
    EXPECT_NEAR(num_nicholson_v_series(30, 0.5), std::atan(0.5) / (2 * M_PI), 1e-15);
}

TEST(NumNormal, ArctangentToFullPrecision)
{
    // mpmath at 40 digits: atan(3), atan(mpf(1e-20)), acos(mpf(1 - 1e-10)).
    EXPECT_NEAR(num_atan(3), 1.2490457723982544258, 2e-16);
    EXPECT_EQ(num_atan(1e-20), 1e-20);
    EXPECT_NEAR(num_acos(1 - 1e-10), 1.4142136208911563644e-5, 1e-15 * 1.4142136208911563644e-5);
    for (double x : {0.2, 0.9, 3.0, 1e6})
        EXPECT_EQ(num_atan(-x), -num_atan(x)) << x;
}

TEST(NumNormal, ArcsineArccosineAndTangent)
{
    EXPECT_EQ(num_asin(1), 3.141592653589793 / 2);
    EXPECT_EQ(num_asin(-1), -3.141592653589793 / 2);
    EXPECT_EQ(num_acos(1), 0.0);
    EXPECT_EQ(num_acos(-1), 3.141592653589793);
    EXPECT_EQ(num_asin(1.0000001), MISSING);
    EXPECT_EQ(num_acos(-1.0000001), MISSING);
    for (double x : {-0.99, -0.5, 0.0, 0.3, 0.8}) {
        EXPECT_NEAR(num_asin(x), std::asin(x), 1e-15) << x;
        EXPECT_NEAR(num_acos(x), std::acos(x), 1e-15) << x;
    }
    EXPECT_NEAR(num_tan(1), 1.5574077246549023, 1e-15);
    EXPECT_EQ(num_sin(0.7), std::sin(0.7));
    EXPECT_EQ(num_cos(0.7), std::cos(0.7));
}
