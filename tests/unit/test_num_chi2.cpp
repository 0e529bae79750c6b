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
        // a and x above 1000: the Wilson-Hilferty approximation.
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

    // The bisection stops on a probability difference of 1e-7.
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
    // invnchi stops on a probability difference of 1e-5.
    double x = num_invnchi(3, 5, 0.5);
    EXPECT_NEAR(x, 7.0619538851914384, 1e-3);
    EXPECT_NEAR(num_nchi(3, 5, x), 0.5, 2e-5);
    EXPECT_EQ(num_invnchi(3, 5, 0), 0.0);
    EXPECT_EQ(num_invnchi(3, 5, 1), MISSING);
    EXPECT_EQ(num_invnchi(2.5, 5, 0.5), MISSING);

    // npnchi stops on a probability difference of 1e-6.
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

TEST(NumChi2, InversesStopOnBreak)
{
    BreakGuard brk;
    EXPECT_EQ(num_invgammap(1, 0.5), MISSING);
    EXPECT_EQ(num_invchi(2, 0.5), MISSING);
    EXPECT_EQ(num_invnchi(3, 5, 0.5), MISSING);
    EXPECT_EQ(num_npnchi(3, 10, 0.3), MISSING);
}
