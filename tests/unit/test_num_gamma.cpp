// Tests of log-gamma, log factorials, binomial coefficients, digamma, trigamma and _Eabsk.
#include <gtest/gtest.h>

#include <cmath>

#include "data/missing.h"
#include "data/numeric.h"

// Reference values are the exact functions evaluated with mpmath at 40 digits.

namespace {

struct Ref1 {
    double x, want;
};

}  // namespace

TEST(NumGamma, LogGammaMatchesLanczosAccuracy)
{
    // The six-term Lanczos series gives about ten digits; near its zeros
    // (x = 1, 2) the error is absolute.
    const Ref1 cases[] = {
        {0.5, 0.57236494292470009},   {-0.5, 1.2655121234846454},
        {10, 12.80182748008147},      {0.1, 2.2527126517342059},
        {1.5, -0.12078223763524522},  {3.7, 1.4280723266653881},
        {100, 359.1342053695754},     {1e5, 1.0512877089736569e+6},
        {-2.5, -0.056243716497674051}, {-10.3, -14.457515440024208},
    };
    for (const Ref1& c : cases)
        EXPECT_NEAR(num_lngamma(c.x), c.want, 2e-10 + 1e-10 * std::fabs(c.want)) << c.x;
    EXPECT_EQ(num_lngamma(1), 0.0);
    EXPECT_EQ(num_lngamma(2), 0.0);
    for (double x : {0.0, -3.0, -1e6, MISSING, -3e9})
        EXPECT_EQ(num_lngamma(x), MISSING) << x;
}

TEST(NumGamma, LogGammaNearPolesKeepsItsDigits)
{
    // Arguments within a hair of 0 or of a negative whole number, where
    // ln |Gamma(x)| grows like -ln |x - n|. mpmath, 40 digits, x the double:
    //   from mpmath import mp, mpf, log, gamma, fabs; mp.dps = 40
    //   log(fabs(gamma(mpf(x))))
    const Ref1 cases[] = {
        {1e-20, 46.051701859880914},          {1e-300, 690.77552789821371},
        {-1e-20, 46.051701859880914},         {1e-8, 18.420680738180209},
        {-1e-8, 18.420680749724522},          {-2.0000000001, 22.332703666547866},
        {-2.999999999999, 25.839172750070831}, {5e-324, 744.44007192138126},
    };
    for (const Ref1& c : cases)
        EXPECT_NEAR(num_lngamma(c.x), c.want, 2e-10 + 1e-10 * std::fabs(c.want)) << c.x;

    // The probabilities built on lngamma stay probabilities there.
    //   gammainc(mpf('1e-20'), 0, 0.5, regularized=True)       -> 1 - 5.6e-21
    //   gammainc(mpf('1e-20'), 0.5, mp.inf, regularized=True)  -> 5.5977359477616081e-21
    //   df = mpf('1e-300'); betainc(df/2, 0.5, 0, df/(df+1), regularized=True) -> 1 - 1e-300
    EXPECT_NEAR(num_gammap(1e-20, 0.5), 1.0, 1e-7);
    EXPECT_NEAR(num_chiprob(1, 2e-20), 5.5977359477616081e-21, 1e-7);
    EXPECT_NEAR(num_tprob(1, 1e-300), 1.0, 1e-7);
}

TEST(NumGamma, LogFactorial)
{
    EXPECT_EQ(num_lnfact(3), std::log(6.0));
    EXPECT_EQ(num_lnfact(2.9999999), std::log(6.0));
    EXPECT_EQ(num_lnfact(0), 0.0);
    EXPECT_EQ(num_lnfact(2.5), MISSING);
    EXPECT_EQ(num_lnfact(-1), MISSING);
    EXPECT_EQ(num_lnfact(MISSING), MISSING);
    // 166! by the product, 167! through lngamma.
    EXPECT_NEAR(num_lnfact(166), 686.065407301994, 1e-15 * 686);
    EXPECT_NEAR(num_lnfact(167), 691.18340111441075, 1e-10 * 691);
    EXPECT_NEAR(num_lnfact(1000), 5912.1281784881633, 1e-10 * 5912);
}

TEST(NumGamma, BinomialCoefficient)
{
    struct Case {
        double n, k, want;
    };
    const Case cases[] = {
        {5, 2, 10},        {5, 3, 10},           {5, 6, MISSING},   {5, -1, MISSING},
        {0, 0, 1},         {7, 0, 1},            {7, 7, 1},         {5.0000001, 2, 10},
        {5.5, 2, MISSING}, {MISSING, 2, MISSING}, {2000, 1000, MISSING},
        {50, 25, 126410606437752.0},
        // The overflow bound rounds to nothing here; the product must still
        // stop (at its overflow) instead of running 1e200 steps.
        {1e300, 1e200, MISSING},
    };
    for (const Case& c : cases)
        EXPECT_EQ(num_comb(c.n, c.k), c.want) << "comb(" << c.n << ", " << c.k << ")";
    EXPECT_NEAR(num_comb(1000, 500), 2.7028824094543657e+299, 1e-12 * 2.7e299);
}

TEST(NumGamma, DigammaAndTrigamma)
{
    struct Case {
        double x, psi, psi1;
    };
    const Case cases[] = {
        {0.5, -1.9635100260214235, 4.9348022005446793},
        {-0.5, 0.036489973978576521, 8.9348022005446793},
        {0.9995, -0.57803843258453792, 1.6461369360125932},
        {1.2, -0.28903989659218835, 1.2673772054237792},
        {0.7, -1.2200235536979347, 2.8340491566946109},
        {1.7, 0.20854787487349392, 0.79323283016399841},
        {3.3, 1.0348224890596217, 0.35350154184106183},
        {9.9, 2.2411803166063814, 0.10628304162874059},
        {10.5, 2.3030010342976864, 0.099916956059126733},
        {1000, 6.9072551956488121, 0.0010005001666666333},
        {-3.7, -0.84507685887041935, 14.84242186412428},
        {1e-5, -100000.57719921567, 1.0000000001644908e+10},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(num_digamma(c.x), c.psi, 1e-11 * (std::fabs(c.psi) + 1)) << c.x;
        EXPECT_NEAR(num_trigamma(c.x), c.psi1, 1e-11 * (std::fabs(c.psi1) + 1)) << c.x;
    }
    EXPECT_EQ(num_digamma(1), -0.5772156649015329);
    EXPECT_NEAR(num_trigamma(1), 1.6449340668482264, 1e-12);
    for (double x : {0.0, -2.0, -2e7, MISSING}) {
        EXPECT_EQ(num_digamma(x), MISSING) << x;
        EXPECT_EQ(num_trigamma(x), MISSING) << x;
    }
    EXPECT_EQ(num_trigamma(1e-160), MISSING);
}

TEST(NumGamma, AbsoluteMomentsOfTheNormal)
{
    struct Case {
        double m, s, k, want;
    };
    // Closed forms (m = 0, even k) and numerical integration of |x|^k.
    const Case cases[] = {
        {0, 1, 2, 1},
        {0, 1, 1, 0.79788456080286536},   // sqrt(2/pi)
        {1, 1, 2, 2},
        {2, 1, 4, 43},
        {0, 3, 4, 243},
        // Odd and fractional k with m not 0: the terms carry the sign of
        // Gamma(h), so these are true absolute moments.
        {1, 1, 1, 1.1666309411753726},
        {0.5, 2, 3, 13.969200344109839},
        {-1.5, 0.7, 3, 5.5823532985200731},
        {0, 1, 0.5, 0.82217895866245855},
        {1, 1, 0.5, 1.004756606578174},
        // Far from 0 the moment is nearly that of X itself: no cancellation.
        // mpmath (dps 60): s^k 2^(k/2) gamma((k+1)/2)/sqrt(pi)
        //                  * hyp1f1(-k/2, 1/2, -(m/s)^2/2), checked by quad.
        {9, 1, 1, 9.0},
        {9, 1, 0.5, 2.9953149459533644},
        {8, 1, 1, 8.0000000000000002},
        {7, 1, 1, 7.0000000000003521},
        {10, 1, 2, 101},                     // m^2 + s^2
        {100, 10, 2, 10100},
        {-20, 2, 3, 8240},                   // |m|^3 + 3|m| s^2
        {11, 1, 2.5, 407.52704212136848},
        {12.5, 1, 1.5, 44.300368332785747},
        {13, 1, 0.5, 3.6028694177013624},
        {40, 1, 0.5, 6.324060924460873},
        {30, 1, 7.5, 123053492719.99807},
        {1e6, 3, 1.5, 1000000000.003375},
        {0.3, 1e-3, 3, 0.027000899999999997},
        {2, 1, 51, 1.3629480181680273e+38},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(num_eabsk(c.m, c.s, c.k), c.want, 1e-9 * c.want)
            << "_Eabsk(" << c.m << ", " << c.s << ", " << c.k << ")";
    EXPECT_EQ(num_eabsk(3, 2, 0), 1.0);
    EXPECT_EQ(num_eabsk(1, 0, 2), MISSING);
    EXPECT_EQ(num_eabsk(1, 1, -1), MISSING);
    EXPECT_EQ(num_eabsk(MISSING, 1, 2), MISSING);
    // Beyond the largest double: missing, not a wrong number.
    EXPECT_EQ(num_eabsk(1, 1, 301), MISSING);   // mpmath: 8.824e314
    for (double k : {1e300, 1e6, 1e6 + 0.5, 1e17 + 0.5})
        for (double m : {0.0, 0.5, 3.0}) EXPECT_EQ(num_eabsk(m, 1, k), MISSING) << m << " " << k;
}
