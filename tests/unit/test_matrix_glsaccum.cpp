// matrix glsaccum: the group kernel against X' Omega X, and the command against R on a small panel.
#include <cmath>
#include <string>
#include <vector>

#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/results.h"
#include "matrix/mat_family.h"
#include "matrix/mat_gls_group.h"
#include "matrix/mat_store.h"
#include "test_support.h"

namespace {

// X' Omega X of one group by its definition: every ordered pair (t, u),
// omega = W(r_t, r_u) sw_t sw_u; the full kp x kp matrix.
std::vector<double> by_definition(int m, int kp, const double* X, const int* r, const double* sw,
                                  const double* W, int wdim) {
    std::vector<double> a(static_cast<size_t>(kp) * kp, 0.0);
    for (int t = 0; t < m; ++t)
        for (int u = 0; u < m; ++u) {
            const double omega = W[r[t] * wdim + r[u]] * (sw ? sw[t] * sw[u] : 1.0);
            for (int p = 0; p < kp; ++p)
                for (int q = 0; q < kp; ++q) a[static_cast<size_t>(p) * kp + q] += omega * X[t * kp + p] * X[u * kp + q];
        }
    return a;
}

TEST(GlsGroupKernel, HandValues) {
    // Two observations x = 1, 2 in rows 1 and 2 of W = [2 1; 1 3]:
    // 1*2*1 + 2*(1*1*2) + 2*3*2 = 18; with weights 1 and 4 (square roots 1
    // and 2): 2 + 2*(1*2*2) + 4*3*4 = 58.
    const double X[] = {1, 2}, W[] = {2, 1, 1, 3}, sw[] = {1, 2};
    const int r[] = {0, 1};
    double v[1], a[1] = {0};
    mat_gls_group_accum(1, X, r, nullptr, W, 2, 0, 2, v, a, 1);
    EXPECT_EQ(a[0], 18);
    a[0] = 0;
    mat_gls_group_accum(1, X, r, sw, W, 2, 0, 2, v, a, 1);
    EXPECT_EQ(a[0], 58);
}

TEST(GlsGroupKernel, MatchesDefinitionInPieces) {
    // Five observations of three columns, rows repeated, weighted; the
    // group is run in two ranges as the command does between polls.
    const int m = 5, kp = 3;
    const double X[] = {1.5, 2, 1, -2, 1, 1, 3, -1, 1, 0.5, 3, 1, 4, 0.5, 1};
    const int r[] = {0, 2, 1, 2, 0};
    const double sw[] = {1, 1.5, 0.5, 2, 1.25};
    const double W[] = {2, 0.5, 0.25, 0.5, 3, 1, 0.25, 1, 4};
    for (const double* s : {static_cast<const double*>(nullptr), sw}) {
        const std::vector<double> want = by_definition(m, kp, X, r, s, W, 3);
        std::vector<double> a(kp * kp, 0.0), v(kp);
        mat_gls_group_accum(kp, X, r, s, W, 3, 0, 2, v.data(), a.data(), kp);
        mat_gls_group_accum(kp, X, r, s, W, 3, 2, m, v.data(), a.data(), kp);
        for (int p = 0; p < kp; ++p)
            for (int q = 0; q <= p; ++q) EXPECT_NEAR(a[p * kp + q], want[p * kp + q], 1e-12) << p << "," << q;
    }
}

class GlsAccumTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        // Three groups of 3, 1 and 4 observations; the row values 0 and 5
        // lie outside W's rows 1..3 and take its first and last row.
        ASSERT_EQ(run("set obs 8"), 0);
        const char* lines[] = {
            "gen g = cond(_n <= 3, 1, cond(_n == 4, 2, 3))",
            "gen r = 1", "replace r = 2 in 2", "replace r = 3 in 3", "replace r = 2 in 4",
            "replace r = 0 in 5", "replace r = 3 in 7", "replace r = 5 in 8",
            "gen x1 = 1.5", "replace x1 = -2 in 2", "replace x1 = 3 in 3", "replace x1 = 0.5 in 4",
            "replace x1 = 4 in 5", "replace x1 = -1 in 6", "replace x1 = 2.5 in 7", "replace x1 = 3 in 8",
            "gen x2 = 2", "replace x2 = 1 in 2", "replace x2 = -1 in 3", "replace x2 = 3 in 4",
            "replace x2 = 0.5 in 5", "replace x2 = -2 in 7", "replace x2 = 1 in 8",
            "gen w = 1", "replace w = 2 in 2", "replace w = 3 in 3", "replace w = 2 in 5",
            "replace w = 4 in 6", "replace w = 3 in 8",
            "gen str2 wn = \"W\"", "replace wn = \"V\" in 4",
            "sort g",
            "matrix W = (2, 0.5, 0.25 \\ 0.5, 3, 1 \\ 0.25, 1, 4)",
            "matrix V = (1, -0.5 \\ -0.5, 2)",
        };
        for (const char* l : lines) ASSERT_EQ(run(l), 0) << l;
        take();
    }
    void TearDown() override {
        mem_obj_drop_type(OBJ_MATRIX);
        mem_obj_drop_type(OBJ_MATRIX_ROWS);
        mem_obj_drop_type(OBJ_MATRIX_COLS);
        DataTest::TearDown();
    }
    static std::vector<double> user(const char* name) { return user_matrix(name); }
    static double r(const char* name) { return r_scalar(name); }
    static void expect_matrix(const char* name, const std::vector<double>& want) {
        const std::vector<double> got = user(name);
        ASSERT_EQ(got.size(), want.size()) << name;
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-12 * (1 + std::fabs(want[i]))) << name << " element " << i;
    }
};

// Expected values from R, with the block-diagonal Omega built per group:
//   g <- c(1,1,1,2,3,3,3,3); r <- c(1,2,3,2,0,1,3,5)
//   x1 <- c(1.5,-2,3,0.5,4,-1,2.5,3); x2 <- c(2,1,-1,3,0.5,2,-2,1); w <- c(1,2,3,1,2,4,1,3)
//   W <- matrix(c(2,.5,.25,.5,3,1,.25,1,4),3,3); V <- matrix(c(1,-.5,-.5,2),2,2)
//   X <- cbind(x1, x2, 1); rc <- pmin(pmax(trunc(r), 1), nrow(W))
//   O <- matrix(0,8,8); for (k in unique(g)) { i <- which(g == k); O[i,i] <- W[rc[i], rc[i]] }
//   crossprod(X, O %*% X)                                   # plain
//   sa <- sqrt(w/(sum(w)/8)); crossprod(X, diag(sa) %*% O %*% diag(sa) %*% X)   # aweights
//   sf <- sqrt(w); crossprod(X, diag(sf) %*% O %*% diag(sf) %*% X)              # fweights
//   O2 <- O; O2[4,4] <- V[2,2]; crossprod(X, O2 %*% X)      # group 2 weighted by V
//   crossprod(X[-4,], O[-4,-4] %*% X[-4,])                  # observation 4 left out
struct GlsCase {
    const char* command;
    std::vector<double> want;   // 3 x 3, row by row
    double n, sum_w;            // sum_w -999: not posted
};

TEST_F(GlsAccumTest, MatchesR) {
    const GlsCase cases[] = {
        {"matrix glsaccum A = x1 x2, group(g) glsmat(W) row(r)",
         {187.75, -6.9375, 72.625, -6.9375, 56.25, 16.5, 72.625, 16.5, 41.5}, 8, -999},
        {"matrix glsaccum A = x1 x2 [aw=w], group(g) glsmat(W) row(r)",
         {181.29443059791248, 4.6671174180882558, 70.911495963290847, 4.6671174180882558,
          43.843604554889737, 19.649209514312663, 70.911495963290847, 19.649209514312663,
          41.417993351250203},
         8, 17},
        {"matrix glsaccum A = x1 x2 [fw=w], group(g) glsmat(W) row(r)",
         {385.25066502056404, 9.917624513437552, 150.68692892199303, 9.917624513437552,
          93.167659679140684, 41.754570217914399, 150.68692892199303, 41.754570217914399,
          88.013235871406678},
         17, 17},
        {"matrix glsaccum A = x1 x2, group(g) glsmat(wn) row(r)",
         {187.5, -8.4375, 72.125, -8.4375, 47.25, 13.5, 72.125, 13.5, 40.5}, 8, -999},
        {"matrix glsaccum A = x1 x2 if _n != 4, group(g) glsmat(W) row(r)",
         {187, -11.4375, 71.125, -11.4375, 29.25, 7.5, 71.125, 7.5, 38.5}, 7, -999},
    };
    for (const GlsCase& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(run(c.command), 0);
        EXPECT_EQ(take(), "");
        expect_matrix("A", c.want);
        EXPECT_EQ(r("N"), c.n);
        EXPECT_EQ(g_result[1], c.n);
        EXPECT_EQ(r("sum_w"), c.sum_w);
        EXPECT_EQ(g_result[2], c.sum_w == -999 ? c.n : c.sum_w);
    }
    // Names: the variables and _cons on both sides; noconstant drops _cons.
    ASSERT_EQ(run("matrix list A"), 0);
    EXPECT_TRUE(matches(take(), "\\s*symmetric A\\[3,3\\]\\s+x1\\s+x2\\s+_cons\\s+x1 .*_cons .*"));
    ASSERT_EQ(run("matrix glsaccum B = x1, group(g) glsmat(W) row(r) nocons"), 0);
    expect_matrix("B", {187.75});
}

TEST_F(GlsAccumTest, RowMissingLeavesObservationOut) {
    // Observation 4 (the whole of group 2) has no row: it is out of the
    // sample, as with the if-condition above.
    ASSERT_EQ(run("replace r = . in 4"), 0);
    ASSERT_EQ(run("matrix glsaccum A = x1 x2, group(g) glsmat(W) row(r)"), 0);
    expect_matrix("A", {187, -11.4375, 71.125, -11.4375, 29.25, 7.5, 71.125, 7.5, 38.5});
    EXPECT_EQ(r("N"), 7);
}

TEST_F(GlsAccumTest, OperatedVariablesKeepTheirPrefix) {
    ASSERT_EQ(run("gen t = _n"), 0);
    ASSERT_EQ(run("sort g t"), 0);
    ASSERT_EQ(run("char _dta[_TStvar] t"), 0);
    ASSERT_EQ(run("char _dta[_TSpanel] g"), 0);
    ASSERT_EQ(run("matrix glsaccum A = L.x1, group(g) glsmat(W) row(r) nocons"), 0);
    // L.x1 over the sample: 1.5, -2 in group 1 (rows 2, 3) and 4, -1, 2.5
    // in group 3 (rows 1, 3, 3): 16.75 + 44.
    expect_matrix("A", {60.75});
    EXPECT_EQ(r("N"), 5);
    const MatStripe rows = mat_read_stripe("mA", 1, 1);
    EXPECT_STREQ(rows[0].ts, "L");
    EXPECT_STREQ(rows[0].name, "x1");
}

TEST_F(GlsAccumTest, FailureKeepsOldMatrix) {
    ASSERT_EQ(run("matrix glsaccum A = x1, group(g) glsmat(W) row(r) nocons"), 0);
    // Errors met during the walk, at a later group's matrix (not
    // symmetric, then named by an empty text), leave A as it was.
    ASSERT_EQ(run("matrix Q = (1, 2 \\ 3, 4)"), 0);
    ASSERT_EQ(run("replace wn = \"Q\" in 4"), 0);
    EXPECT_EQ(run("matrix glsaccum A = x2, group(g) glsmat(wn) row(r)"), 505);
    ASSERT_EQ(run("replace wn = \"\" in 4"), 0);
    EXPECT_EQ(run("matrix glsaccum A = x2, group(g) glsmat(wn) row(r)"), 111);
    expect_matrix("A", {187.75});
}

}  // namespace
