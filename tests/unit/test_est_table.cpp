// Row statistics of the coefficient table and the critical values of its intervals, checked against R.
#include <cmath>

#include "data/missing.h"
#include "estimation/est_table.h"
#include "test_support.h"

namespace {

struct StatsCase {
    bool eform;
    double coef, variance;
    int df;
    int level;
    double b, se, stat, p, lo, hi;
};

// Values from R:
//   qt(0.975, 10) = 2.2281388519862739; 2*pt(-2, 10) = 0.0733880347707404
//   qnorm(0.975) = 1.9599639845400536; 2*pnorm(-1) = 0.3173105078629141
//   qt(0.95, 10) = 1.8124611228116756; 2*pt(-1, 10) = 0.3408931323020601
//   exp(0.5) = 1.6487212707001282; exp(0.5)*sqrt(0.25) = 0.8243606353500641
//   exp(0.5 - qt(0.975,10)*0.5) = 0.5411442358350205; exp(0.5 + qt(0.975,10)*0.5) = 5.0232112779776008
const StatsCase k_cases[] = {
    {false, 2, 1, 10, 95, 2, 1, 2, 0.0733880347707404, 2 - 2.2281388519862739, 2 + 2.2281388519862739},
    {false, 1, 1, -1, 95, 1, 1, 1, 0.3173105078629141, 1 - 1.9599639845400536, 1 + 1.9599639845400536},
    {false, 1, 1, 10, 90, 1, 1, 1, 0.3408931323020601, 1 - 1.8124611228116756, 1 + 1.8124611228116756},
    {true, 0.5, 0.25, 10, 95, 1.6487212707001282, 0.8243606353500641, 1, 0.3408931323020601,
     0.5411442358350205, 5.0232112779776008},
};

TEST(EstCoefStats, AgainstR) {
    for (const StatsCase& c : k_cases) {
        CoefStats s{};
        s.df = c.df;
        s.crit = est_crit_value(c.df, c.level);
        est_coef_stats(c.eform, c.coef, c.variance, &s);
        EXPECT_NEAR(s.b, c.b, 1e-12);
        EXPECT_NEAR(s.se, c.se, 1e-12);
        EXPECT_NEAR(s.stat, c.stat, 1e-12);
        EXPECT_NEAR(s.p, c.p, 1e-9);
        // The t quantile is found by iteration to about 1e-7.
        EXPECT_NEAR(s.lo, c.lo, 1e-7);
        EXPECT_NEAR(s.hi, c.hi, 1e-7);
    }
}

TEST(EstCoefStats, EdgeRows) {
    // A zero variance stops the row after the coefficient.
    CoefStats s{};
    s.df = -1;
    s.crit = 1.96;
    est_coef_stats(false, 0, 0, &s);
    EXPECT_EQ(s.b, 0);
    EXPECT_TRUE(is_missing(s.se) && is_missing(s.stat) && is_missing(s.p) && is_missing(s.lo));
    // |stat| above 9999 is missing while its P value stays.
    est_coef_stats(false, 20000, 1, &s);
    EXPECT_TRUE(is_missing(s.stat));
    EXPECT_EQ(s.p, 0);
    // exp() out of range: missing above 709, 0 below -709.
    est_coef_stats(true, 710, 1, &s);
    EXPECT_TRUE(is_missing(s.b) && is_missing(s.se));
    EXPECT_NEAR(s.lo, 710 - 1.96, 1e-12);
    est_coef_stats(true, -710, 1, &s);
    EXPECT_EQ(s.b, 0);
    EXPECT_EQ(s.se, 0);
}

}  // namespace
