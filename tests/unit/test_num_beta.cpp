// Tests of the incomplete beta function and the t, F and binomial kernels.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/interp.h"
#include "prob_rows.h"

// Reference values are the exact functions evaluated with mpmath at 40
// digits, or R's where the R call is given. The kernels promise about seven
// significant digits of the smaller tail.

namespace {

struct Ref3 {
    double a, b, c, want;
};

// Sets the break flag for one scope.
struct BreakGuard {
    BreakGuard() { g_interp.break_flag = 1; }
    ~BreakGuard() { g_interp.break_flag = 0; }
};

// The value want and its complement want_c (1 - want as its own tail) met
// to seven digits of the smaller of the two, or to the rounding of 1 where
// want is the larger; a small want is met relative to itself, down to the
// subnormal doubles.
::testing::AssertionResult near_tail(double got, double want, double want_c)
{
    const double tol = 1e-7 * std::fmin(want, want_c) + (want > want_c ? 4.5e-16 : 1e-307);
    if (got != MISSING && std::fabs(got - want) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want << " (complement " << want_c << ")";
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

TEST(NumBeta, IncompleteBeta)
{
    const Ref3 cases[] = {
        {2, 3, 0.4, 0.5248},
        {0.5, 0.5, 0.3, 0.36901011956554538},
        {10, 20, 0.4, 0.78531838976282618},
        {100, 50, 0.66, 0.42402712199931613},
        {0.1, 5, 0.01, 0.76908892078434628},
        {5, 0.1, 0.99, 0.23091107921565366},
        {1, 1, 0.25, 0.25},
    };
    for (const Ref3& c : cases)
        EXPECT_NEAR(num_ibeta(c.a, c.b, c.c), c.want, 1e-7 * c.want)
            << "ibeta(" << c.a << ", " << c.b << ", " << c.c << ")";
    EXPECT_EQ(num_ibeta(2, 3, 0), 0.0);
    EXPECT_EQ(num_ibeta(2, 3, 1), 1.0);
    for (const Ref3& c : {Ref3{0, 3, 0.4, 0}, Ref3{2, 3, 1.1, 0}, Ref3{2, -1, 0.4, 0},
                          Ref3{MISSING, 3, 0.4, 0}, Ref3{2, 3, MISSING, 0}, Ref3{2, 3, -0.1, 0}})
        EXPECT_EQ(num_ibeta(c.a, c.b, c.c), MISSING) << c.a << " " << c.b << " " << c.c;
}

TEST(NumBeta, StudentT)
{
    struct Case {
        double t, df, want;
    };
    const Case cases[] = {
        {2.228139, 10, 0.049999987452882562}, {0.5, 3, 0.65144796484815099},
        {5, 2, 0.037749551350623726},         {3, 100, 0.0034079153433294495},
        {-2, 7, 0.085619328562976077},        {1, 1, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(num_tprob(c.t, c.df), c.want, 1e-7 * c.want) << c.t << " " << c.df;
    EXPECT_EQ(num_tprob(0, 10), 1.0);
    EXPECT_EQ(num_tprob(1, 0), MISSING);
    EXPECT_EQ(num_tprob(MISSING, 5), MISSING);

    // Newton stops on a change of t below 1e-5 (relative below 1).
    EXPECT_NEAR(num_invt(0.95, 10), 2.2281388519862747, 1e-5);
    EXPECT_NEAR(num_invt(0.999999, 1), 636619.77236706, 1e-6 * 636619.8);
    EXPECT_EQ(num_invt(0, 5), 0.0);
    EXPECT_EQ(num_invt(1, 5), MISSING);
    EXPECT_EQ(num_invt(MISSING, 5), MISSING);
    EXPECT_EQ(num_invt(0.5, 0), MISSING);
}

TEST(NumBeta, FDistribution)
{
    struct Case {
        double f, df1, df2, want;
    };
    const Case cases[] = {
        {4.964603, 1, 10, 0.049999995125093261},
        {2, 3, 4, 0.25638719752817596},
        {0.5, 10, 20, 0.8701603741696},
        {30, 2, 2, 1.0 / 31},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(num_fprob(c.f, c.df1, c.df2), c.want, 1e-7 * c.want) << c.f;
    EXPECT_EQ(num_fprob(0, 3, 4), 1.0);
    EXPECT_EQ(num_fprob(-1, 3, 4), MISSING);
    EXPECT_EQ(num_fprob(1, 0, 4), MISSING);
    EXPECT_EQ(num_fprob(1, MISSING, 4), MISSING);
    EXPECT_EQ(num_fprob(1, 3, MISSING), MISSING);

    EXPECT_NEAR(num_invfprob(1, 10, 0.05), 4.9646027437307142, 1e-4);
    // An answer far beyond the first bound of 500 is found by doubling: for
    // F(1, 1) the upper tail is 1 - (2/pi) atan(sqrt(F)), so the 0.001 point
    // is cot(pi/2 * 0.001)^2; the density there is about 1.2e-9.
    EXPECT_NEAR(num_invfprob(1, 1, 0.001), 405284.0679, 1000);
    EXPECT_EQ(num_invfprob(3, 4, 1), 0.0);
    EXPECT_EQ(num_invfprob(3, 4, 0), MISSING);
    EXPECT_EQ(num_invfprob(3, 4, MISSING), MISSING);
    EXPECT_EQ(num_invfprob(0, 4, 0.5), MISSING);
}

TEST(NumBeta, Binomial)
{
    EXPECT_NEAR(num_binomial(10, 3, 0.5), 0.9453125, 1e-7);
    EXPECT_NEAR(num_binomial(20, 7, 0.3), 0.39199018779907599, 1e-7 * 0.392);
    EXPECT_EQ(num_binomial(10, 0, 0.3), 1.0);
    EXPECT_EQ(num_binomial(10, 11, 0.3), 0.0);
    EXPECT_EQ(num_binomial(0, 1, 0.3), MISSING);
    EXPECT_EQ(num_binomial(10, 3, 1.5), MISSING);
    EXPECT_EQ(num_binomial(MISSING, 3, 0.5), MISSING);
    EXPECT_EQ(num_binomial(10, MISSING, 0.5), MISSING);

    double p = num_invbinomial(10, 3, 0.05);
    EXPECT_NEAR(p, 0.087264433914150308, 2e-4);
    EXPECT_NEAR(num_binomial(10, 3, p), 0.05, 1e-5);
    p = num_invbinomial(10, 3, 0.95);   // P(X <= 3) = 0.05
    EXPECT_NEAR(p, 0.60662421610541336, 2e-4);
    EXPECT_NEAR(num_binomial(10, 4, p), 0.95, 1e-5);
    EXPECT_EQ(num_invbinomial(10, 0, 0.3), 0.0);
    EXPECT_EQ(num_invbinomial(10, 10, 0.7), 1.0);
    EXPECT_EQ(num_invbinomial(10.7, 3.9, 0.05), num_invbinomial(10, 3, 0.05));
    EXPECT_EQ(num_invbinomial(10, 3, 1), MISSING);
    EXPECT_EQ(num_invbinomial(10, 11, 0.5), MISSING);
    EXPECT_EQ(num_invbinomial(MISSING, 3, 0.5), MISSING);
}

TEST(NumBeta, BisectionsEndWhenTheKernelIsTooCoarse)
{
    // At n = 100000 the binomial probabilities are too noisy for a small
    // relative difference; the search must still end, with missing or a value.
    auto t0 = std::chrono::steady_clock::now();
    double p = num_invbinomial(100000, 50000, 0.3);
    EXPECT_LT(seconds_since(t0), 5.0);
    if (p != MISSING) {
        EXPECT_GT(p, 0.49);
        EXPECT_LT(p, 0.5);
    }
}

TEST(NumBeta, InversesKeepSevenDigitsAtAnyP)
{
    // mpmath at 40 digits (p as mpf of the double), 300 to 600 halvings of
    //   betainc(d2/2, d1/2, 0, d2/(d2 + d1*F), regularized=True) = p      (R's qf(p, d1, d2, lower=FALSE))
    //   betainc(k, n - k + 1, 0, x, regularized=True) = P             (P(X >= k); for P > 1/2 with k + 1)
    //   betainc(1/2, df/2, 0, t*t/(df + t*t), regularized=True) = p   (R's qt((1 + p)/2, df))
    struct Case {
        const char* f;
        double a, b, p, want;
    };
    const Case cases[] = {
        {"invfprob", 1, 10, 1e-7, 180.61778844326903},       {"invfprob", 2, 100, 5e-8, 19.982685542354152},
        {"invfprob", 5, 7, 1e-12, 6742.7431519558177},       {"invfprob", 3, 20, 1 - 1e-9, 7.8672784115931688e-7},
        {"invbinomial", 100, 1, 1e-6, 1.0000004950003283e-8},  // 1 - (1 - 1e-6)^(1/100)
        {"invbinomial", 100, 5, 1e-12, 0.0001060191627023126},
        {"invbinomial", 100, 5, 1 - 1e-9, 0.29226716087062263},
        {"invbinomial", 10, 3, 0.05, 0.087264433914150308},
        {"invt", 10, 0, 1e-9, 1.2849890174652463e-9},        {"invt", 3, 0, 1 - 1e-10, 2804.2937479967358},
        {"invt", 10, 0, 0.95, 2.2281388519862742},
    };
    for (const Case& c : cases) {
        double got = c.f[3] == 'f'   ? num_invfprob(c.a, c.b, c.p)
                     : c.f[3] == 'b' ? num_invbinomial(c.a, c.b, c.p)
                                     : num_invt(c.p, c.a);
        EXPECT_NEAR(got, c.want, 1e-6 * c.want) << c.f << "(" << c.a << ", " << c.b << ", " << c.p << ")";
    }
}

TEST(NumBeta, InversesFinishTheirValueUnderBreak)
{
    double f = num_invfprob(1, 10, 0.05), b = num_invbinomial(10, 3, 0.05);
    BreakGuard brk;
    EXPECT_EQ(num_invfprob(1, 10, 0.05), f);
    EXPECT_EQ(num_invbinomial(10, 3, 0.05), b);
    EXPECT_NE(f, MISSING);
    // invt takes no poll steps.
    EXPECT_NEAR(num_invt(0.95, 10), 2.2281388519862747, 1e-5);
}

// Large degrees of freedom and trial counts: the front factor's log-gamma
// difference and the distance of x from 1 keep their digits, so the values
// stay within the seven digits of the continued fraction, never a wrong
// number.
TEST(NumBeta, LargeDegreesOfFreedom)
{
    struct Case {
        const char* call;
        double got, want;
    };
    const Case cases[] = {
        {"tprob(1e11, 1.96)", num_tprob(1.96, 1e11), 0.049995790299213791},     // R: 2*pt(-1.96, 1e11)
        {"tprob(1e13, 1.96)", num_tprob(1.96, 1e13), 0.049995790296468619},     // R: 2*pt(-1.96, 1e13)
        {"tprob(1e15, 1.96)", num_tprob(1.96, 1e15), 0.049995790296441175},     // R: 2*pt(-1.96, 1e15)
        {"tprob(1e17, 1.96)", num_tprob(1.96, 1e17), 0.049995790296440884},     // R: 2*pt(-1.96, 1e17)
        {"tprob(1e300, 1.96)", num_tprob(1.96, 1e300), 0.04999579029644087},    // R: 2*pt(-1.96, 1e300)
        {"tprob(1e6, 3)", num_tprob(3, 1e6), 0.0026998625414217923},            // R: 2*pt(-3, 1e6)
        {"fprob(1, 1e15, 3.8416)", num_fprob(3.8416, 1, 1e15), 0.049995790296441175},
        // R: pf(3.8416, 1, 1e15, lower.tail=FALSE)
        {"fprob(3, 1e14, 2.5)", num_fprob(2.5, 3, 1e14), 0.057558451972642602},
        // R: pf(2.5, 3, 1e14, lower.tail=FALSE)
        {"Binomial(1e15, 100, 1e-13)", num_binomial(1e15, 100, 1e-13), 0.51329879827915081},
        // R: pbinom(99, 1e15, 1e-13, lower.tail=FALSE)
        {"Binomial(1e12, 5, 3e-12)", num_binomial(1e12, 5, 3e-12), 0.18473675547597293},
        // R: pbinom(4, 1e12, 3e-12, lower.tail=FALSE)
        {"ibeta(20, 25, 0.3)", num_ibeta(20, 25, 0.3), 0.021757384930959599},  // R: pbeta(0.3, 20, 25)
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-7 * c.want) << c.call;
    // The ends stay exact beside a large parameter.
    EXPECT_EQ(num_ibeta(2e5, 0.5, 0), 0.0);
    EXPECT_EQ(num_ibeta(0.5, 2e5, 1), 1.0);
    EXPECT_EQ(num_tprob(0, 1e15), 1.0);
}

// Parameters far beyond the continued fraction's reach: up to 1e17 trials,
// both shape parameters large, tails down to 1e-297. Beside each value its
// complement: R's other tail (lower.tail switched) where it is small, else
// 1 - value.
TEST(NumBeta, HugeParameters)
{
    struct Case {
        const char* call;
        double got, want, want_c;
    };
    const Case cases[] = {
        {"Binomial(1e17, 1, .5)", num_binomial(1e17, 1, .5), 1, 0},  // pbinom(0, 1e17, .5, lower.tail = FALSE)
        {"ibeta(.5, 1e17, .5)", num_ibeta(.5, 1e17, .5), 1, 0},      // pbeta(.5, .5, 1e17)
        {"ibeta(1e-10, 1e17, .5)", num_ibeta(1e-10, 1e17, .5), 1, 0},
        {"ibeta(1e17, .5, .5)", num_ibeta(1e17, .5, .5), 0, 1},
        // pbinom(k - 1, n, p, lower.tail = FALSE)
        {"Binomial(70000, 35000, .5)", num_binomial(70000, 35000, .5), 0.50150785470252535, 0.49849214529747465},
        {"Binomial(1e5, 50000, .5)", num_binomial(1e5, 50000, .5), 0.50126156310709835, 0.49873843689290165},
        {"Binomial(1e6, 300000, .3)", num_binomial(1e6, 300000, .3), 0.50037724408795703, 0.49962275591204297},
        {"Binomial(1e9, 300010000, .3)", num_binomial(1e9, 300010000, .3), 0.24508657102344381,
         0.75491342897655619},
        // Near the centre, one standard deviation up: about pnorm(-1).
        {"Binomial(1e12, 5e11 + 5e5, .5)", num_binomial(1e12, 5e11 + 5e5, .5), 0.15865549590230268,
         0.84134450409769732},
        {"Binomial(1e13, 5e12 + sqrt(2.5e12), .5)", num_binomial(1e13, std::floor(5e12 + std::sqrt(2.5e12)), .5),
         0.15865545748193877, 0.84134454251806123},
        {"Binomial(1e14, 5e13 + 5e6, .5)", num_binomial(1e14, 5e13 + 5e6, .5), 0.15865527812853078,
         0.84134472187146922},
        {"Binomial(1e14, 3e13 + sqrt(2.1e13), .3)", num_binomial(1e14, std::floor(3e13 + std::sqrt(2.1e13)), .3),
         0.15865531706918107, 0.84134468293081893},
        // pbeta(x, a, b) and pbeta(x, a, b, lower.tail = FALSE)
        {"ibeta(50000, 50000, .5)", num_ibeta(50000, 50000, .5), 0.5, 0.5},
        {"ibeta(1e6, 1e6 + 3000, .5)", num_ibeta(1e6, 1e6 + 3000, .5), 0.98298567270277049, 0.01701432729722951},
        {"ibeta(1e6, 3e6 + 1e3, .25)", num_ibeta(1e6, 3e6 + 1e3, .25), 0.61364791498015048, 0.38635208501984952},
        // Far upper and lower tails beside a parameter in the quadrillions.
        {"ibeta(1048.43..., 2.16e15, 1.0756e-12)", num_ibeta(1048.430780046984, 2163735584817569.5, 1.0756360707070306e-12),
         1, 4.5778021581599419e-195},
        {"ibeta(8.65e15, 2623871.76..., 1 - 3.1e-10)",
         num_ibeta(8648629879239134, 2623871.7621818352, 0.99999999968966835), 7.3979165783694718e-297, 1},
        // A tiny shape parameter beside a large one: the small lower tail
        // as itself, not 1 less its complement.
        {"ibeta(1e6, 1e-10, .9999999)", num_ibeta(1e6, 1e-10, 0.9999999), 1.8229243659792671e-10, 1},
        // Far t tails at a df of some 1e5: sprintf("%.17g", 2 * pt(-36.8490035, 213524.3233))
        {"tprob(213524.3233, 36.8490035)", num_tprob(36.8490035, 213524.3233), 2.611904522421699e-296, 1},
        // A tiny b puts the lower tail's median above the switch point of
        // the fractions: the small lower tail is its own fraction, not
        // 1 less the other. pbeta(x, a, b) and pbeta(x, a, b, lower.tail = FALSE)
        {"ibeta(28.676..., .0012249..., .97057...)",
         num_ibeta(28.676229576966932, .0012249231781799566, .9705766730369393), 3.5352359915907452e-4,
         0.99964647640084092},
        {"ibeta(28.676..., 1e-10, .97057...)", num_ibeta(28.676229576966932, 1e-10, .9705766730369393),
         2.8830207188172809e-11, 1},
        // Both shape parameters past 1e15: R's pbeta and pbinom keep about
        // six digits there. mpmath at 60 digits, the integral of the density
        // from x down (x taken as the exact double):
        //   mp.quad(lambda s: exp(lnf(x - s)), ...), lnf the log density by loggamma
        {"ibeta(2.39e16, 5.90e16, .288...)", num_ibeta(23905150986855312, 59045052992244040, 0.28818673138024903),
         5.1516408449583252e-105, 1},  // R 5.1516433968501463e-105
        {"Binomial(5.98e16, 3.50e16, .586...)", num_binomial(59750094225466888, 34995607847794088, 0.58569958643056452),
         1.3422461610264883e-86, 1},   // R 1.342245773236329e-86
        {"Binomial(7.48e16, 3.60e16, .481...)", num_binomial(74819812628873440, 35996413032443576, 0.4811079993378371),
         3.729270167716097e-85, 1},    // R 3.7292707733566592e-85
        // Both parameters past 1e14: the true tail (mpmath at 60 digits, the
        // integral above with x the exact double) 6.4988865907824297e-163;
        // R's pbinom(k - 1, n, p, lower.tail = FALSE) 6.4988735096322388e-163
        // is 2.01e-6 off it.
        {"Binomial(1.39e16, 1.37e16, .987...)",
         num_binomial(13904739466184790, 13725743397546196, 0.98712694831192493), 6.4988865907824297e-163, 1},
        // One df past 2e11 beside one of 24-52, far upper F tails: R's
        // pf(F, df1, df2, lower.tail = FALSE) is 2.2e-7 and 5.3e-5 off the
        // true tail, mpmath at 60 digits with x from the exact doubles:
        //   mp.betainc(mpf(df2)/2, mpf(df1)/2, 0, x, regularized=True),
        //   x = mpf(df2) / (mpf(df2) + mpf(df1) * mpf(F))
        // (the integral of the density agrees to 20 digits).
        {"fprob(23.58, 2.92e11, 62.39)", num_fprob(62.388924459044972, 23.577889482515875, 291510221652.05084),
         1.3561010210593168e-296, 1},  // R 1.3561013212499097e-296
        {"fprob(52.18, 2.65e11, 28.16)", num_fprob(28.157038006724367, 52.181468705618478, 264969641324.48993),
         3.6263725292814951e-273, 1},  // R 3.6265657264899325e-273
        // n - k + 1 of 4.7e12, p just below the mean: R's pbinom(k - 1, n,
        // p, lower.tail = FALSE) 8.0621052264846645e-80 is 8.7e-6 off the
        // true tail (mpmath at 80 digits, the integral above).
        {"Binomial(1.11e16, 1.11e16, .99958)",
         num_binomial(11102826585942866, 11098115487232652, 0.99957568105310202), 8.062175539771694e-80, 1},
        // qbeta(P, k, n - k + 1); above 1/2, qbeta(1 - P, k + 1, n - k, lower.tail = FALSE)
        {"invbinomial(1e6, 5e5, .3)", num_invbinomial(1e6, 5e5, .3), 0.4997372998274805, 0.5002627001725195},
    };
    for (const Case& c : cases) EXPECT_TRUE(near_tail(c.got, c.want, c.want_c)) << c.call;
}

// Far F tails with both degrees of freedom past 1e14 and F within 2e-6 of
// 1: the tail's exponent, about -(a + b) d^2 / (2 x0 y0) with d the
// distance of x = df2 / (df2 + df1 F) from the mean, rests on d, which x
// rounded to a double carries only to (a + b) 1.1e-16; fprob forms it from
// F - 1. The true tail by mpmath at 80 digits, the integral of the density
// from x down with x from the exact doubles:
//   x = mpf(df2) / (mpf(df2) + mpf(df1) * mpf(F)); a, b = mpf(df2)/2, mpf(df1)/2
//   mp.quad(lambda t: exp((a-1) log(t) + (b-1) log1p(-t) - lnB), [..., x])
// beside R's pf(F, df1, df2, lower.tail = FALSE), which keeps about six
// digits there. Met to 1e-9: the tail from x rounded is off 1e-8 to 2e-7.
TEST(NumBeta, FarFTailsNearOneAtHugeDegrees)
{
    struct Case {
        double df1, df2, f, want;
    };
    const Case cases[] = {
        {81827314080774032, 3204854432615128, 1.0000007958733612, 1.0192227569691202e-214},  // R 1.0192225054176876e-214
        {11558005393370896, 7949446475751811, 1.0000004500996984, 4.5756561303637517e-106},  // R 4.5756569867918234e-106
        {704182562844014.25, 1705662622145044.5, 1.0000019491595249, 3.3087274993626797e-208},
        // R 3.3087274839775331e-208
        {42378754261509696, 44101928658935960, 1.0000001344494145, 1.0899861447209998e-44},  // R 1.0899857119980593e-44
        {21140725967267076, 9620018883095212, 1.0000003862650695, 1.4203743592004838e-109},  // R 1.4203748645013102e-109
        {44478590125587968, 19726732635048632, 1.0000003284723546, 1.2000464791761518e-162},  // R 1.2000462458190384e-162
        {24271011634771932, 7252159875823678, 1.0000005415334345, 2.2742342323589278e-180},  // R 2.274233520054287e-180
    };
    for (const Case& c : cases)
        EXPECT_NEAR(num_fprob(c.f, c.df1, c.df2), c.want, 1e-9 * c.want) << c.df1 << " " << c.df2 << " " << c.f;
}

// Tails the sweep found off in their last digits, each with R's value (and
// mpmath's at 60 digits, which agree): tiny shape parameters at the least
// normal double, where the small upper tail is 1 less the value returned,
// and a far lower tail beside a variable many orders below the mean.
TEST(NumBeta, TinyShapesAndFarTails)
{
    const double least = 5.5626846462680035e-309;
    struct Case {
        const char* call;
        double got, want, want_c;
    };
    const Case cases[] = {
        // pbeta(x, a, b) and pbeta(x, a, b, lower.tail = FALSE)
        {"ibeta(2.19e-234, 2.46e-230, least)", num_ibeta(2.1877459558429198e-234, 2.4603352554117902e-230, least),
         0.99991108726208966, 8.8912737910346262e-05},
        {"ibeta(8.55e-269, 1.53e-264, least)", num_ibeta(8.5528542077697029e-269, 1.5304400355606151e-264, least),
         0.99994411818784101, 5.5881812158975714e-05},
        // pbinom(29, 25891, p, lower.tail = FALSE)
        {"Binomial(25891, 30, 5.46e-13)", num_binomial(25891, 30, 5.4564960005941996e-13), 1.1773903002624554e-268, 1},
    };
    for (const Case& c : cases) EXPECT_TRUE(near_tail(c.got, c.want, c.want_c)) << c.call;
}

// 2,000 seeded random arguments with R's values, written by
// data/beta_sweep.R (its comments give the R call of each function): shape
// parameters from 1e-3 to 1e17, trials to 1e17, tails to 1e-300.
TEST(NumBeta, InverseFAtLargeNumeratorDegrees) {
    // The lower tail the search runs on keeps df2 / (df2 + df1 F) whole
    // where df1 is large. R's qf is itself unreliable there; the reference
    // solves R's pf:
    //   uniroot(function(x) pf(x, d1, d2, lower.tail=FALSE) - p, c(1e-12, 100), tol=1e-15)
    struct Case {
        double df1, df2, p, f;
    };
    const Case cases[] = {
        {19276130891932544, 1.1061916577, .99887693610310624, 0.100786604102},
        {11725478113863098, 4.357141157, .89517854840962752, 0.532373849436},
        {99681272757956480, .3220461216, .9999999997636222, 0.00897237737575},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(num_invfprob(c.df1, c.df2, c.p), c.f, 1e-7 * c.f) << c.df1 << " " << c.p;
}

TEST(NumBeta, SweepAgainstR)
{
    const std::vector<ProbRow> sweep = read_prob_rows("beta_sweep.csv");
    int rows = 0;
    for (const ProbRow& r : sweep) {
        const std::string& f = r.f;
        const double* v = r.v;
        double got = MISSING;
        if (f == "invt" || !prob_row_value(r, &got)) ADD_FAILURE() << "unknown function " << f;
        // Where both shape parameters pass 1e15, R's value carries about six
        // digits (HugeParameters gives mpmath's beside three of them).
        const double shape_lo = f == "ibeta" ? std::fmin(v[0], v[1]) : std::fmin(v[1], v[0] - v[1] + 1);
        const bool r_six_digits = (f == "ibeta" || f == "Binomial") && shape_lo > 1e15;
        const bool ok = r_six_digits ? std::fabs(got - v[3]) <= 1e-6 * std::fmin(v[3], v[4]) + 4.5e-16
                                     : static_cast<bool>(near_tail(got, v[3], v[4]));
        EXPECT_TRUE(ok) << f << " got " << got << " line " << rows + 1 << ": " << r.line;
        ++rows;
    }
    EXPECT_EQ(rows, 2000);
}
