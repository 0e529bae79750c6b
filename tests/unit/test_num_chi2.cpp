// Tests of the incomplete gamma function and the chi-squared kernels.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/interp.h"

// Reference values are the exact functions evaluated with mpmath at 40
// digits (the noncentral distribution as its Poisson mixture). The series
// and continued fraction stop at a relative change of 3e-7.

namespace {

struct BreakGuard {
    BreakGuard() { g_interp.break_flag = 1; }
    ~BreakGuard() { g_interp.break_flag = 0; }
};

}  // namespace

TEST(NumChi2, IncompleteGamma)
{
    struct Case {
        double a, x, want;
    };
    const Case cases[] = {
        {1, 1, 0.63212055882855768},      {0.5, 0.3, 0.56142197391900014},
        {3, 2, 0.32332358381693654},      {3, 7, 0.97036383611947822},
        {10, 15, 0.93014633930059023},    {50, 30, 0.00051889146254803429},
        {500, 520, 0.8153088509012564},   {0.1, 5, 0.99985606103415327},
        // a and x above 1000, at the mode.
        {2000, 2000, 0.50297354844420253},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(num_gammap(c.a, c.x), c.want, 2e-7 * c.want) << c.a << " " << c.x;
    EXPECT_EQ(num_gammap(2, 0), 0.0);
    EXPECT_EQ(num_gammap(0, 1), MISSING);
    EXPECT_EQ(num_gammap(2, -1), MISSING);
    EXPECT_EQ(num_gammap(MISSING, 1), MISSING);
    EXPECT_EQ(num_gammap(2, MISSING), MISSING);
}

TEST(NumChi2, CentralChiSquared)
{
    EXPECT_NEAR(num_chiprob(3.841458820694124, 1), 0.05, 1e-7);
    EXPECT_NEAR(num_chiprob(4, 2), std::exp(-2.0), 1e-8);
    EXPECT_EQ(num_chiprob(0, 3), 1.0);
    EXPECT_EQ(num_chiprob(MISSING, 3), MISSING);
    EXPECT_EQ(num_chiprob(1, 0), MISSING);

    EXPECT_NEAR(num_invchi(1, 0.05), 3.8414588206941245, 1e-5);
    EXPECT_NEAR(num_invchi(2, 0.5), 2 * std::log(2.0), 1e-6);
    EXPECT_NEAR(num_invgammap(1, 0.5), std::log(2.0), 1e-6);
    // The median of chi2(1200) lies beyond the first bound 2 * 500.
    EXPECT_NEAR(num_invchi(1200, 0.5), 1199.3333992170243, 1e-3);
    EXPECT_EQ(num_invgammap(3, 0), 0.0);
    EXPECT_EQ(num_invgammap(3, 1), MISSING);
    EXPECT_EQ(num_invgammap(3, -0.1), MISSING);
    EXPECT_EQ(num_invchi(MISSING, 0.5), MISSING);
    EXPECT_EQ(num_invchi(3, MISSING), MISSING);
    EXPECT_EQ(num_invchi(0, 0.5), MISSING);
}

TEST(NumChi2, NoncentralChiSquared)
{
    struct Case {
        double df, lambda, x, want;
    };
    const Case cases[] = {
        {2, 0, 3, 0.77686983985157017},   // 1 - e^-1.5
        {3, 5, 4, 0.23319148611030979},
        {1, 0.5, 0.1, 0.19486848561319936},
        {10, 20, 25, 0.33435560910483899},
        {200, 1000, 1400, 0.99817384565775553},
        {5, 100, 80, 0.10248708430923783},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(num_nchi(c.df, c.lambda, c.x), c.want, 1e-9 * c.want)
            << "nchi(" << c.df << ", " << c.lambda << ", " << c.x << ")";
    EXPECT_EQ(num_nchi(3, 5, 0), 0.0);
    // Beyond x = 1418 e^-h underflows; with df and lambda near their limits
    // the distribution still has mass there.
    EXPECT_NEAR(num_nchi(200, 1000, 1418.5), 0.99921899258335142, 1e-9);
    EXPECT_NEAR(num_nchi(200, 1000, 1440), 0.999728337095785541, 1e-9);
    EXPECT_NEAR(num_nchi(1, 1000, 1500), 0.99999999999940728, 1e-11);
    EXPECT_NEAR(num_nchi(3, 5, 2000), 1.0, 1e-11);
    EXPECT_EQ(num_nchi(3, 5, 20000), 1.0);
    EXPECT_EQ(num_nchi(2.5, 1, 1), MISSING);
    EXPECT_EQ(num_nchi(201, 1, 1), MISSING);
    EXPECT_EQ(num_nchi(0, 1, 1), MISSING);
    EXPECT_EQ(num_nchi(3, 1001, 5), MISSING);
    EXPECT_EQ(num_nchi(3, -1, 5), MISSING);
    EXPECT_EQ(num_nchi(3, 1, -5), MISSING);
    EXPECT_EQ(num_nchi(3, 1, MISSING), MISSING);
}

TEST(NumChi2, NoncentralInverses)
{
    double x = num_invnchi(3, 5, 0.5);
    EXPECT_NEAR(x, 7.0619538851914384, 1e-3);
    EXPECT_NEAR(num_nchi(3, 5, x), 0.5, 2e-5);
    EXPECT_EQ(num_invnchi(3, 5, 0), 0.0);
    EXPECT_EQ(num_invnchi(3, 5, 1), MISSING);
    EXPECT_EQ(num_invnchi(2.5, 5, 0.5), MISSING);

    double lambda = num_npnchi(3, 10, 0.3);
    EXPECT_NEAR(lambda, 11.394927621773538, 1e-4);
    EXPECT_NEAR(num_nchi(3, lambda, 10), 0.3, 1e-6);
    // Within 1e-6 of the central probability: no noncentrality.
    EXPECT_EQ(num_npnchi(3, 10, 0.98143386453695677), 0.0);
    // Below nchi(3, 1000, 900) = 0.0489 or above the central 0.981: missing.
    EXPECT_EQ(num_npnchi(3, 900, 0.01), MISSING);
    EXPECT_EQ(num_npnchi(3, 10, 0.99), MISSING);
    EXPECT_EQ(num_npnchi(3, 0, 0.5), MISSING);
    EXPECT_EQ(num_npnchi(3, 10, 1), MISSING);
}

TEST(NumChi2, NoncentralInverseMeetsItsTolerance)
{
    // The result is a point whose probability is within 1e-5 of p: it lies
    // between the exact quantiles of p - 1.5e-5 and p + 1.5e-5 (the upper
    // one capped at the search's end, 1440). The exact distribution is the
    // Poisson mixture of central chi-squared, by mpmath at 30 digits:
    //   mp.dps = 30
    //   def ncdf(df, lam, x):
    //       h = mpf(lam)/2; s = 0
    //       for j in range(int(h) + 2000):   # stops once past h and w < 1e-25
    //           w = exp(-h + j*log(h) - loggamma(j + 1)) if h > 0 else (j == 0)
    //           s += w * gammainc(mpf(df)/2 + j, 0, mpf(x)/2, regularized=True)
    //       return s
    //   def q(df, lam, p):   # 80 halvings of [0, 1440]
    //       lo, hi = mpf(0), mpf(1440)
    //       for _ in range(80):
    //           m = (lo + hi)/2; lo, hi = (m, hi) if ncdf(df, lam, m) < p else (lo, m)
    //       return (lo + hi)/2
    //   q(df, lam, p - 1.5e-5), q(df, lam, p + 1.5e-5), q(df, lam, p)
    struct Case {
        double df, lambda, p, lo, hi;
    };
    const Case cases[] = {
        {10, 500, 0.99999, 707.593413461, 1440},        // exact 718.730613873
        {3, 5, 0.5, 7.06177012547, 7.06213764759},      // exact 7.06195388519
        {1, 0, 0.95, 3.84095587321, 3.84196192764},     // exact 3.84145882069
        {50, 100, 0.01, 102.16715223, 102.187429179},   // exact 102.177297052
        {200, 1000, 0.99, 1358.52067999, 1358.60041397},  // exact 1358.56052057
        {5, 20, 0.999, 62.2712886822, 62.4087864952},   // exact 62.3395447832
    };
    for (const Case& c : cases) {
        double x = num_invnchi(c.df, c.lambda, c.p);
        EXPECT_GE(x, c.lo) << c.df << " " << c.lambda << " " << c.p;
        EXPECT_LE(x, c.hi) << c.df << " " << c.lambda << " " << c.p;
    }
}

TEST(NumChi2, InverseBeyondItsIntervalEnds)
{
    // The 0.9999 quantile of chi2(200, 1000) lies above 1440, the end of
    // the search interval: missing, and promptly.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(num_invnchi(200, 1000, 0.9999), MISSING);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 5.0);
    double x = num_invnchi(200, 1000, 0.99);
    EXPECT_NEAR(num_nchi(200, 1000, x), 0.99, 2e-5);
}

TEST(NumChi2, InversesKeepSevenDigitsAtAnyP)
{
    // Each inverse is judged relative to the probability sought, on the
    // smaller tail, so tiny p and p near 1 keep their digits. References by
    // mpmath at 40 digits (p passed as mpf of the double), bisecting
    //   gammainc(df/2, x/2, inf, regularized=True) = p      (R's qchisq(p, df, lower=FALSE))
    //   gammainc(a, 0, x, regularized=True) = p            (R's qgamma(p, a))
    // for 400 halvings; the noncentral one as the Poisson mixture above.
    struct Case {
        const char* f;
        double a, p, want;
    };
    const Case cases[] = {
        {"invchi", 1, 5e-8, 29.716785489763063},       {"invchi", 3, 1e-9, 44.841275330562401},
        {"invchi", 3, 1e-5, 25.901749745662051},       {"invchi", 1, 0.05, 3.8414588206941259},
        {"invchi", 1, 1e-100, 453.94308223879897},     {"invchi", 4, 1e-300, 1394.6484227587052},
        {"invchi", 3, 1 - 1e-10, 5.2093979087861674e-7},
        {"invgammap", 2, 1e-9, 4.4722026230327640e-5}, {"invgammap", 0.5, 1e-100, 7.8539816339744834e-201},
        {"invgammap", 2, 1 - 1e-12, 31.099896029053797},
    };
    for (const Case& c : cases) {
        double got = c.f[3] == 'c' ? num_invchi(c.a, c.p) : num_invgammap(c.a, c.p);
        EXPECT_NEAR(got, c.want, 1e-6 * c.want) << c.f << "(" << c.a << ", " << c.p << ")";
    }
    EXPECT_NEAR(num_invnchi(3, 5, 1e-8), 5.9421210009901727e-5, 1e-6 * 5.9421210009901727e-5);
    EXPECT_NEAR(num_npnchi(3, 10, 1e-6), 59.571102482417439, 1e-6 * 59.571102482417439);
    EXPECT_EQ(num_invchi(3, 1), 0.0);
    EXPECT_EQ(num_invchi(3, 0), MISSING);
    // The tails are carried in logs, so a p below the smallest normal double
    // still has its point: R's qchisq(1e-320, 1, lower = FALSE).
    EXPECT_NEAR(num_invchi(1, 1e-320), 1465.9113046775853, 1e-7 * 1465.9113046775853);
}

TEST(NumChi2, ChiSquaredUpperTailIsItsOwn)
{
    // chiprob(1, 60) = erfc(sqrt(30)), far below the rounding of 1 - P.
    EXPECT_NEAR(num_chiprob(60, 1), std::erfc(std::sqrt(30.0)), 1e-6 * std::erfc(std::sqrt(30.0)));
    EXPECT_NEAR(num_chiprob(200, 2), std::exp(-100.0), 1e-6 * std::exp(-100.0));
}

TEST(NumChi2, InversesFinishTheirValueUnderBreak)
{
    // A pending Break does not cut a search short: its value is the one
    // sought, so no command stores a value the Break produced.
    double want[4] = {num_invgammap(1, 0.5), num_invchi(2, 0.5), num_invnchi(3, 5, 0.5), num_npnchi(3, 10, 0.3)};
    BreakGuard brk;
    EXPECT_EQ(num_invgammap(1, 0.5), want[0]);
    EXPECT_EQ(num_invchi(2, 0.5), want[1]);
    EXPECT_EQ(num_invnchi(3, 5, 0.5), want[2]);
    EXPECT_EQ(num_npnchi(3, 10, 0.3), want[3]);
    EXPECT_NE(want[0], MISSING);
}
