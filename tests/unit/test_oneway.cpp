// Tests of the one-way analysis of variance against values recorded from R.
#include <gtest/gtest.h>

#include <cmath>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/results.h"
#include "stats/oneway.h"

// Groups 1: 3 5 4 8; 2: 7 9 6; 3: 2 1 4 3 5. Reference values from R 4.x:
//   o <- oneway.test(y ~ g, var.equal=TRUE); b <- bartlett.test(y ~ g); anova(lm(y ~ g))
//   t <- abs(m[r]-m[c])/sqrt(msr*(1/n[c]+1/n[r])); P <- 2*pt(-t, dfr); M <- k*(k-1)/2
//   Bonferroni min(1, M*P); Scheffe pf(t^2/(k-1), k-1, dfr, lower.tail=FALSE); Sidak 1-(1-P)^M

namespace {

const OnewayCell k_cells[] = {
    {5.0, 14.0, 4, 1},
    {22.0 / 3, 14.0 / 3, 3, 5},
    {3.0, 10.0, 5, 8},
};

}  // namespace

TEST(Oneway, AnalysisOfVarianceAndBartlettAgreeWithR) {
    OnewayRequest q{};
    q.cells = k_cells;
    q.k = 3;
    q.rss = 14.0 + 14.0 / 3 + 10.0;
    q.tss = 35.5833333333 + q.rss;
    q.n_total = 12;
    ASSERT_EQ(oneway_anova(q), 0);
    EXPECT_NEAR(g_result[6], 5.58575581395, 1e-9);    // r(F)
    EXPECT_NEAR(num_fprob(g_result[6], 2, 9), 0.0264708745803, 1e-10);
    EXPECT_EQ(g_result[3], 2);
    EXPECT_EQ(g_result[5], 9);
    EXPECT_NEAR(g_result[10], 0.383378573084, 1e-9);  // r(chi2bart)
    EXPECT_EQ(g_result[11], 2);
    EXPECT_NEAR(num_chiprob(g_result[10], 2), 0.825563342286, 1e-9);
}

TEST(Oneway, PairwiseComparisonsAgreeWithR) {
    const double msr = (14.0 + 14.0 / 3 + 10.0) / 9;
    struct Case {
        int r, c;
        double bonferroni, scheffe, sidak;
    };
    const Case cases[] = {
        {1, 0, 0.363278106658, 0.281300950473, 0.321063414946},
        {2, 0, 0.387450510194, 0.296594795235, 0.339565405582},
        {2, 1, 0.0266199877112, 0.0271774230786, 0.0263844784462},
    };
    // The engine's t and F tails agree with R to about 1e-9.
    for (const Case& x : cases) {
        const double d = k_cells[x.r].mean - k_cells[x.c].mean;
        const double n1 = k_cells[x.c].n, n2 = k_cells[x.r].n;
        EXPECT_NEAR(oneway_adjusted_p(1, 3, d, n1, n2, msr, 9), x.bonferroni, 1e-8);
        EXPECT_NEAR(oneway_adjusted_p(2, 3, d, n1, n2, msr, 9), x.scheffe, 1e-8);
        EXPECT_NEAR(oneway_adjusted_p(3, 3, d, n1, n2, msr, 9), x.sidak, 1e-8);
    }
    // Bonferroni caps at 1; no residual degrees of freedom gives missing.
    EXPECT_EQ(oneway_adjusted_p(1, 4, 0.01, 5, 5, 1, 20), 1.0);
    EXPECT_EQ(oneway_adjusted_p(1, 3, 1, 1, 1, MISSING, 0), MISSING);
}

TEST(Oneway, BartlettLeavesOutSingleAndConstantCells) {
    // Sizes 2, 1 and 3 with positive variances in the first and third: two
    // cells remain (df 1) and one single-observation cell is left out.
    const OnewayCell cells[] = {{1, 2, 2, 1}, {4, 0, 1, 3}, {2, 8, 3, 4}, {5, 0, 3, 7}};
    const OnewayBartlett b = oneway_bartlett(cells, 4);
    EXPECT_EQ(b.df, 1);
    EXPECT_EQ(b.single, 1);
    EXPECT_EQ(b.zero_var, 1);
    // Variances 2 and 4 with 1 and 2 degrees of freedom.
    const double sp2 = (2.0 + 8.0) / 3, cb = 1 + (1.0 + 0.5 - 1.0 / 3) / 3;
    EXPECT_NEAR(b.chi2, (3 * std::log(sp2) - std::log(2.0) - 2 * std::log(4.0)) / cb, 1e-12);
    const OnewayCell ones[] = {{1, 0, 1, 1}, {2, 0, 1, 2}};
    EXPECT_EQ(oneway_bartlett(ones, 2).df, 0);
    EXPECT_EQ(oneway_bartlett(ones, 2).chi2, MISSING);
}
