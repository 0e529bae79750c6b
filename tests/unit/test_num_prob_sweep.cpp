// The incomplete gamma, chi-squared and t inverse kernels against R, in
// both tails and at any size of the parameters: a table of cases and a
// seeded sweep read from data/num_prob_r.txt (made by data/num_prob_r.R).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "data/missing.h"
#include "data/numeric.h"
#include "prob_rows.h"

namespace {

// The kernels carry about seven significant digits.
constexpr double REL = 1e-7;
// R's own error where its values keep about six digits (EveryFunctionSweep):
// up to 2.01e-6 of mpmath's value (NumBeta.HugeParameters has that case).
constexpr double R_SIX_DIGITS = 2.5e-6;

::testing::AssertionResult near_rel(double got, double want)
{
    if (got != MISSING && std::fabs(got - want) <= REL * std::fabs(want))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", R " << want << ", relative error "
                                         << std::fabs(got - want) / std::fabs(want);
}

}  // namespace

TEST(NumProbR, IncompleteGammaBothTails)
{
    struct Case {
        double a, x, want;
        bool upper;   // Q(a, x) as chiprob(2x, 2a), else gammap(a, x)
    };
    const Case cases[] = {
        {937.19685, 911.40433, 0.20060617273913861, false},     // pgamma(911.40433, 937.19685)
        {5000, 5050, 0.7609846747598249, false},                // pgamma(5050, 5000)
        {1888.18, 1000.01, 6.3941727437959505e-138, false},     // pgamma(1000.01, 1888.18)
        {1500, 1400, 0.0042310803485171196, false},             // pgamma(1400, 1500)
        // Across a = 1000: no jump between the sides.
        {1000, 1000.5, 0.48948928907682099, true},              // pgamma(1000.5, 1000, lower = FALSE)
        {1001, 1000.5, 0.50210232422301759, true},              // pgamma(1000.5, 1001, lower = FALSE)
        {1000, 800, 5.5014197761792284e-12, false},             // pgamma(800, 1000)
        {1000.0001, 800, 5.5012946411183733e-12, false},        // pgamma(800, 1000.0001)
        {1e6, 9.9e5, 5.4466446930107698e-24, false},            // pgamma(9.9e5, 1e6)
        // Small a: the upper tail is small and taken as itself.
        {5e-7, 0.25, 5.2214133282113095e-07, true},             // pchisq(.5, 1e-6, lower = FALSE)
        {5e-5, 0.25, 5.2214287634129275e-05, true},             // pchisq(.5, 1e-4, lower = FALSE)
        {1e-3, 1.5, 0.00010015295965701443, true},              // pgamma(1.5, 1e-3, lower = FALSE)
        {1e-300, 1e-5, 1.0935719800043354e-299, true},          // pgamma(1e-5, 1e-300, lower = FALSE)
    };
    for (const Case& c : cases) {
        const double got = c.upper ? num_chiprob(2 * c.x, 2 * c.a) : num_gammap(c.a, c.x);
        EXPECT_TRUE(near_rel(got, c.want)) << (c.upper ? "Q " : "P ") << c.a << " " << c.x;
    }
}

TEST(NumProbR, InverseIncompleteGamma)
{
    // qgamma(3.411837987228004e-137, 1888.1786921426672) and qgamma(1e-300, 1e6).
    EXPECT_TRUE(near_rel(num_invgammap(1888.1786921426672, 3.411837987228004e-137), 1001.8957552525991));
    EXPECT_TRUE(near_rel(num_invgammap(1e6, 1e-300), 963408.65393986576));
    // Answers below the least double are 0, as in R; those in the subnormal
    // range keep their value.
    struct Zero {
        bool chi;   // invchi(a, p), else invgammap(a, p)
        double a, p;
    };
    const Zero zeros[] = {
        {false, 0.01, 1e-300},   // qgamma(1e-300, .01)
        {false, 1e-5, 0.9},      // qgamma(.9, 1e-5)
        {true, 0.02, 0.999999},  // qchisq(.999999, .02, lower = FALSE)
        {true, 1e-3, 0.5},       // qchisq(.5, 1e-3, lower = FALSE)
    };
    for (const Zero& z : zeros)
        EXPECT_EQ(z.chi ? num_invchi(z.a, z.p) : num_invgammap(z.a, z.p), 0.0) << z.chi << " " << z.a << " " << z.p;
    EXPECT_TRUE(near_rel(num_invgammap(0.5, 1e-160), 7.8556437688758201e-321));  // qgamma(1e-160, .5)
}

TEST(NumProbR, InverseTFarTails)
{
    struct Case {
        double p, df, want;
    };
    // invt(df, p) is the t with tprob(df, t) = 1 - p.
    const Case cases[] = {
        // p / (2 dt(0, 10)): below 1e-154 t * t is no longer a normal double.
        {1e-160, 10, 1.28498901747e-160},
        {1e-300, 10, 1.28498901747e-300},
        {1 - 1e-16, 1, 5734161139222659},                 // qt((1 - p)/2, 1, lower = FALSE)
        {1 - 1e-4, 0.1, 1.6429319226135116e+39},          // qt(1e-4/2, .1, lower = FALSE)
        {0.5, 0.05, 119583.37585464961},                  // qt(.75, .05)
        // p within 2^-53 of 1, where p/2 + 1/2 rounds to 1: qt(2^-54, df, lower = FALSE)
        {1 - 0x1p-53, 1e10, 8.2923610902761471},
        {1 - 0x1p-53, 2e14, 8.2923610758143198},
        {1 - 0x1p-53, 1e16, 8.2923610758136093},
        {1 - 0x1p-53, 1e17, 8.2923610758135968},
        {1 - 0x1p-53, 1e300, 8.2923610758135951},
        // p / (2 dt(0, df)) at huge df: sqrt(2 pi) p / 2.
        {1e-300, 1e17, 1.2533141373155002e-300},
        {1e-300, 1e50, 1.2533141373155002e-300},
        {1e-300, 1e300, 1.2533141373155002e-300},
    };
    for (const Case& c : cases) EXPECT_TRUE(near_rel(num_invt(c.p, c.df), c.want)) << c.p << " " << c.df;
}

// Faults the sweep below found, each with R's value: a tiny shape
// parameter beside a variable near its end, a tiny df, flat F tails and a
// binomial answer near 0 sought through the complement.
TEST(NumProbR, SweepFindings)
{
    struct Case {
        const char* call;
        double got, want;
    };
    const Case cases[] = {
        // pbeta(x, a, b): the lower tail where a tiny b puts the mass at 1.
        {"ibeta(.3119, 2.516e-102, 1 - 2^-53)", num_ibeta(0.31187753747082353, 2.5162075654106023e-102, 1 - 0x1p-53),
         9.9444987406864678e-101},
        {"ibeta(1.904e-46, 4.401e-87, 7.779e-103)",
         num_ibeta(1.9038346888321673e-46, 4.400971070471038e-87, 7.779091811523745e-103), 2.3116350890584105e-41},
        {"ibeta(.06526, 8.651e8, 1.072e-246)", num_ibeta(0.065255592662439035, 865110679.174824, 1.0719349639522023e-246),
         3.5250918822132601e-16},
        // invbinomial above 1/2, uniroot on
        // pbeta(p, k + 1, n - k, lower.tail = FALSE, log.p = TRUE) - log(1 - P)
        {"invbinomial(50544937697068, 851388, .598)", num_invbinomial(50544937697068, 851388, 0.59816684597171843),
         1.6848731361337166e-08},
        {"invbinomial(219660142454, 1, .833)", num_invbinomial(219660142454, 1, 0.83346123238626812),
         1.4732722317528447e-11},
        // invfprob at df below 2, uniroot on pf(f, d1, d2, lower.tail = FALSE, log.p = TRUE) - log(p)
        {"invfprob(5598.04, .011215, .020004)", num_invfprob(5598.0398596454443, 0.011215004749717077, 0.020003827405162156),
         9.2076704630748382e+300},
        {"invfprob(367.79, .0029611, .54207)", num_invfprob(367.79098106140441, 0.0029611182533949873, 0.54206841450650245),
         1.1084407436709067e+177},
        // invt at a tiny df, central p, uniroot on
        // pbeta(df/(df + t^2), df/2, 1/2, lower.tail = FALSE, log.p = TRUE) - log(p)
        {"invt(2.031e-68, 1.300e-71)", num_invt(1.2996134576472662e-71, 2.0313568328785678e-68), 9.1184520739991621e-38},
        {"invt(1.727e-44, 1.067e-42)", num_invt(1.0672614148914871e-42, 1.7270730306707133e-44), 45213.818624748797},
    };
    for (const Case& c : cases) EXPECT_TRUE(near_rel(c.got, c.want)) << c.call;
}

// A shape parameter so small that the lower tail is 1 to the last digit:
// pgamma(x, a) is 1, and a probability above 1 is no answer. The lower tail
// is met to the rounding of 1 (its upper tail, R's beside, is far smaller),
// and where a < 1 the tails keep their digits either way round.
TEST(NumProbR, GammapOfATinyShapeIsAtMostOne)
{
    struct Case {
        double a, x, lower, upper;   // pgamma(x, a) and pgamma(x, a, lower.tail = FALSE)
    };
    const Case cases[] = {
        {4.1539937072141383e-112, 0.4345265377318297, 1, 2.6910269389136444e-112},
        {6.3555656026744214e-32, 3.3327281413386934e-15, 1, 2.0819415305304493e-30},
        {4.1265709626823769e-115, 0.076103211518855338, 1, 8.5549121896822934e-115},
        {8.754495800002543e-106, 0.7713878485533423, 1, 2.8644635022840568e-106},
        {1.6753389146827039e-82, 0.73830922728256987, 1, 5.8269221103940598e-83},
        {1.6104892874786974e-192, 0.72212057843686372, 1, 5.7734097240290114e-193},
        {0.3, 1e-3, 0.14024245892486736, 0.85975754107513258},
        {0.7, 1.5, 0.86628274334615263, 0.13371725665384732},
    };
    for (const Case& c : cases) {
        const double p = num_gammap(c.a, c.x), q = num_chiprob(2 * c.x, 2 * c.a);
        EXPECT_LE(p, 1.0) << c.a << " " << c.x;
        EXPECT_NEAR(p, c.lower, 1e-7 * std::fmin(c.lower, c.upper) + 4.5e-16) << "P " << c.a << " " << c.x;
        EXPECT_TRUE(near_rel(q, c.upper)) << "Q " << c.a << " " << c.x;
    }
}

// Every line of the sweep: kind, two arguments, R's value.
TEST(NumProbR, SeededSweep)
{
    std::ifstream in(std::string(ORVEX_UNIT_DATA_DIR) + "/num_prob_r.txt");
    ASSERT_TRUE(in.good());
    std::string line, kind;
    int lines = 0, bad = 0;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        double u = 0, v = 0, want = 0;
        ASSERT_TRUE(static_cast<bool>(row >> kind >> u >> v >> want)) << line;
        double got = MISSING;
        if (kind == "P")
            got = num_gammap(u, v);
        else if (kind == "Q")
            got = num_chiprob(2 * v, 2 * u);
        else if (kind == "C")
            got = num_chiprob(v, u);
        else if (kind == "IP")
            got = num_invgammap(u, v);
        else if (kind == "IC")
            got = num_invchi(u, v);
        else if (kind == "IT")
            got = num_invt(v, u);
        ++lines;
        const auto r = near_rel(got, want);
        if (!r && ++bad <= 20) ADD_FAILURE() << kind << " " << u << " " << v << ": " << r.message();
    }
    EXPECT_EQ(bad, 0) << "of " << lines;
    EXPECT_GT(lines, 4000);
}

// Every probability function against R over seeded random arguments,
// written by data/prob_sweep.R (its comments give the R call of each):
// parameters from 1e-300 to 1e17, tails to 1e-300 on either side. A
// probability is met to seven digits of its smaller tail (to the rounding
// of 1 where the value is the larger), an inverse to seven digits of itself.
// R's pbeta, pf and pbinom with both shape parameters past 1e13, and its
// pgamma and pchisq with the shape past 1e15, keep only about six digits in
// the far tails: there the test allows R's error. mpmath at 60 digits (the
// integral of the density from x down, x the exact double) agrees with the
// kernels to 5e-10 and with R to 1e-6 on 26 such arguments of the sweep,
// with the kernel to 4e-11 and R to 2.01e-6 on Binomial(1.39e16, 1.37e16,
// .987), and with fprob to 2e-13 and R to 4e-7 on thirteen F tails with
// both df past 7e14 (seven in NumBeta.FarFTailsNearOneAtHugeDegrees).
TEST(NumProbR, EveryFunctionSweep)
{
    const std::vector<ProbRow> sweep = read_prob_rows("prob_sweep.csv");
    int rows = 0, bad = 0;
    for (const ProbRow& r : sweep) {
        const std::string& f = r.f;
        const double* v = r.v;
        const double want = v[3], tail = v[4];
        double got = MISSING;
        if (!prob_row_value(r, &got)) ADD_FAILURE() << "unknown function " << f;
        double shape = HUGE_VAL;   // the smaller shape parameter of the beta or gamma function
        double r_six_from = 1e13;
        if (f == "ibeta") shape = std::fmin(v[0], v[1]);
        else if (f == "fprob") shape = std::fmin(v[0], v[1]) / 2;
        else if (f == "Binomial") shape = std::fmin(v[1], v[0] - v[1] + 1);
        else if (f == "gammap" || f == "chiprob") {
            shape = f == "gammap" ? v[0] : v[0] / 2;
            r_six_from = 1e15;
        }
        const double rel = shape != HUGE_VAL && shape >= r_six_from ? R_SIX_DIGITS : REL;
        const double tol = rel * tail + (want > tail ? 4.5e-16 : 0);
        ++rows;
        // An answer at or above the missing value has no value to give but
        // missing; so has a statistic there (F of fprob, t of tprob), which
        // is itself missing.
        const bool beyond = is_missing(want) || (f == "fprob" && is_missing(v[2])) || (f == "tprob" && is_missing(v[1]));
        if (beyond ? got == MISSING : got != MISSING && std::fabs(got - want) <= tol) continue;
        if (++bad <= 40)
            ADD_FAILURE() << f << "(" << v[0] << ", " << v[1] << ", " << v[2] << ") got " << got << ", R " << want
                          << ", off " << std::fabs(got - want) / tail << " of the tail; line " << rows << ": "
                          << r.line;
    }
    EXPECT_EQ(bad, 0) << "of " << rows;
    EXPECT_EQ(rows, 5500);
}
