// Tests of the statistics of two-way tables against values recorded from R.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/missing.h"
#include "engine/interp.h"
#include "stats/tab_stats.h"

// The reference values were made once with R 4.x:
//   x <- chisq.test(m, correct=FALSE); E <- x$expected
//   G <- 2*sum(ifelse(m>0, m*log(m/E), 0)); pchisq(G, x$parameter, lower.tail=FALSE)
//   V <- sqrt(x$statistic/sum(m)/(min(dim(m))-1))   # 2 x 2: (ad-bc)/sqrt(r1 r2 c1 c2)
//   fisher.test(m)$p.value; fisher.test(m, alternative="greater" or "less")$p.value
// and gamma and tau-b written out from their definitions:
//   A[i,j] <- sum(m[(1:nr)>i,(1:nc)>j]) + sum(m[(1:nr)<i,(1:nc)<j])
//   D[i,j] <- sum(m[(1:nr)>i,(1:nc)<j]) + sum(m[(1:nr)<i,(1:nc)>j])
//   P <- sum(m*A); Q <- sum(m*D); g <- (P-Q)/(P+Q); ase_g <- 4*sqrt(sum(m*(Q*A-P*D)^2))/(P+Q)^2
//   Dr <- N^2-sum(r^2); Dc <- N^2-sum(c^2); w <- sqrt(Dr*Dc); tau <- (P-Q)/w
//   d <- 2*w*(A-D) + tau*(outer(r,rep(1,nc))*Dc + outer(rep(1,nr),c)*Dr)
//   ase_t <- sqrt(sum(m*d^2) - N^3*tau^2*(Dr+Dc)^2)/(Dr*Dc)

namespace {

TabIntTable make(int rows, int cols, std::vector<int32_t> cells) {
    TabIntTable t;
    t.assign(rows, cols, cells);
    return t;
}

struct Case {
    const char* name;
    int rows, cols;
    std::vector<int32_t> cells;
    double chi2, chi2_lr, v, gamma, ase_gam, taub, ase_taub, p_exact, p1_exact;
};

const double M = MISSING;

const Case k_cases[] = {
    {"2x2 (3,1)(1,3)", 2, 2, {3, 1, 1, 3},
     2, 2.09299257506, 0.5, 0.8, 0.293938769134, 0.5, 0.306186217848, 0.485714285714, 0.242857142857},
    {"2x2 off-diagonal larger", 2, 2, {2, 7, 6, 1},
     6.34920634921, 6.90436973884, -0.629940788349, -0.909090909091, 0.116730966048, -0.629940788349,
     0.191095224251, 0.0405594405594, 0.0202797202797},
    {"3x4", 3, 4, {5, 2, 1, 0, 3, 4, 2, 1, 1, 2, 6, 3},
     10.9444444444, M, 0.427091802084, 0.678260869565, 0.141104836677, 0.49989730318, 0.119746011059,
     0.121509666662, M},
    {"3x3 with empty cells", 3, 3, {4, 0, 2, 0, 3, 1, 2, 2, 0},
     7.93333333333, M, 0.532290647422, 0, 0.370341434055, 0, 0.279951809912, 0.0700727843585, M},
};

void expect_near(double want, double got, const char* what, const char* name) {
    if (want == M) {
        EXPECT_EQ(got, M) << what << " of " << name;
        return;
    }
    EXPECT_NEAR(want, got, 1e-9 * (1 + std::abs(want))) << what << " of " << name;
}

}  // namespace

TEST(TabStats, AgreeWithRecordedValues) {
    for (const Case& c : k_cases) {
        const TabIntTable t = make(c.rows, c.cols, c.cells);
        const double x = tab_chi2_stat(t, false);
        expect_near(c.chi2, x, "chi2", c.name);
        // A zero cell leaves the likelihood-ratio statistic missing.
        expect_near(c.chi2_lr, tab_chi2_stat(t, true), "chi2_lr", c.name);
        expect_near(c.v, tab_cramers_v(t, x), "V", c.name);
        const TabEstimate g = tab_gamma(t), k = tab_taub(t);
        expect_near(c.gamma, g.value, "gamma", c.name);
        expect_near(c.ase_gam, g.ase, "ase_gam", c.name);
        expect_near(c.taub, k.value, "taub", c.name);
        expect_near(c.ase_taub, k.ase, "ase_taub", c.name);
        double p = 0, p1 = 0;
        ASSERT_EQ(tab_fisher_exact(t, &p, &p1), 0);
        expect_near(c.p_exact, p, "p_exact", c.name);
        expect_near(c.p1_exact, p1, "p1_exact", c.name);
    }
}

TEST(TabStats, ZeroDenominatorsGiveMissing) {
    // Every observation in one column: no concordant or discordant pairs,
    // and no variation of the column variable.
    const TabIntTable t = make(2, 2, {3, 0, 4, 0});
    EXPECT_EQ(tab_gamma(t).value, M);
    EXPECT_EQ(tab_taub(t).value, M);
    EXPECT_EQ(tab_cramers_v(t, tab_chi2_stat(t, false)), M);
}

TEST(TabStats, DropEmptyRemovesZeroRowsAndColumns) {
    TabIntTable t = make(3, 3, {1, 0, 2, 0, 0, 0, 3, 0, 4});
    t.drop_empty();
    ASSERT_EQ(t.nrows, 2);
    ASSERT_EQ(t.ncols, 2);
    EXPECT_EQ(t.at(1, 0), 3);
    EXPECT_EQ(t.at(1, 1), 4);
    EXPECT_EQ(t.total, 10);
}

TEST(TabStats, FisherStopsOnBreak) {
    const TabIntTable t = make(3, 4, {5, 2, 1, 0, 3, 4, 2, 1, 1, 2, 6, 3});
    g_interp.break_flag = 1;
    double p = 0, p1 = 0;
    EXPECT_EQ(tab_fisher_exact(t, &p, &p1), 1);
    g_interp.break_flag = 0;
    EXPECT_EQ(p, M);
}
