// The columns a fit within groups keeps (against R's qr on the columns centred within the groups), and its orthonormal terms.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/fit_within.h"

namespace {

// Rows i = 1 .. 60 in groups g = i mod 3, in R:
//   i <- 1:60; g <- i %% 3; z1 <- sin(i); z2 <- cos(2.3*i); z3 <- sin(5.7*i + 1)
struct Rows {
    std::vector<double> x;
    std::vector<int> g;
    int k = 0;
};

Rows make_rows(int k, double (*col)(int j, int i, int g)) {
    Rows r;
    r.k = k;
    for (int i = 1; i <= 60; ++i) {
        r.g.push_back(i % 3);
        for (int j = 0; j < k; ++j) r.x.push_back(col(j, i, i % 3));
    }
    return r;
}

std::vector<unsigned char> decide(const Rows& r) {
    FitWithinColumns c;
    c.n = static_cast<int>(r.g.size());
    c.k = r.k;
    c.x = r.x.data();
    c.group = r.g.data();
    c.groups = 3;
    std::vector<unsigned char> kept;
    EXPECT_EQ(est_within_kept(c, &kept), 0);
    return kept;
}

double z1(int i) { return std::sin(i); }
double z2(int i) { return std::cos(2.3 * i); }
double z3(int i) { return std::sin(5.7 * i + 1); }

// x1 = z1 + s g, x2 = z1 + 1e-3 z2 + s g, x3 = z2 + r z3 + 3 s g: x3's
// coefficients on the unit columns x1, x2 are some 1e3, which leaves its
// remainder to the cross-products' rounding; R keeps what is more than 1e-7
// of its length from the span:
//   X <- cbind(z1 + s*g, z1 + 1e-3*z2 + s*g, z2 + r*z3 + 3*s*g)
//   U <- X - apply(X, 2, function(v) ave(v, g)); U <- sweep(U, 2, sqrt(colSums(U^2)), "/")
//   q <- qr(U, tol = 1e-7); sort(q$pivot[1:q$rank])
struct NearCase {
    double shift, r;
    bool keeps_x3;   // R's remainder in the comment
};
const NearCase kNear[] = {
    {0, 1e-5, true},     // 9.925378e-06
    {0, 1e-6, true},     // 9.925377e-07
    {0, 1e-9, false},    // 9.925135e-10
    {1e6, 1e-5, true},   // 9.931597e-06
    {1e6, 1e-6, true},   // 1.003225e-06
};

double g_shift = 0, g_r = 0;

TEST(FitWithin, KeepsRsColumnsNearTheSpan) {
    for (const NearCase& c : kNear) {
        g_shift = c.shift;
        g_r = c.r;
        const Rows r = make_rows(3, [](int j, int i, int g) {
            const double s = g_shift * g;
            if (j == 0) return z1(i) + s;
            if (j == 1) return z1(i) + 1e-3 * z2(i) + s;
            return z2(i) + g_r * z3(i) + 3 * s;
        });
        const std::vector<unsigned char> kept = decide(r);
        EXPECT_EQ(kept, (std::vector<unsigned char>{1, 1, static_cast<unsigned char>(c.keeps_x3)}))
            << "shift " << c.shift << " r " << c.r;
    }
}

// z1 + g^2 is z1 within the groups, 0.1 (g - 1) is constant in each (and
// 0 overall): R keeps z1 and z2 of cbind(z1, z1 + g*g, 0.1*(g - 1), z2).
TEST(FitWithin, DropsWhatTheGroupsMakeUp) {
    const Rows r = make_rows(4, [](int j, int i, int g) {
        if (j == 0) return z1(i);
        if (j == 1) return z1(i) + g * g;
        if (j == 2) return 0.1 * (g - 1);
        return z2(i);
    });
    EXPECT_EQ(decide(r), (std::vector<unsigned char>{1, 0, 0, 1}));
}

// Orthonormal terms of two columns 1e-3 apart: Q'Q = I, X (A b) = Q b for
// any b, and A A' (V = I mapped back) is (X'X)^-1, the 2 x 2 inverse.
TEST(FitWithin, OrthonormalTermsMapBack) {
    const Rows r = make_rows(2, [](int j, int i, int) { return j == 0 ? z1(i) : z1(i) + 1e-3 * z2(i); });
    std::vector<double> q(r.x), a, original;
    ASSERT_EQ(est_within_condition(q.data(), 60, 2, &a, &original), 0);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(original, r.x);
    double qq[3] = {0, 0, 0}, xx[3] = {0, 0, 0};
    for (int s = 0; s < 60; ++s) {
        const double* u = &q[2 * s];
        const double* x = &r.x[2 * s];
        qq[0] += u[0] * u[0], qq[1] += u[0] * u[1], qq[2] += u[1] * u[1];
        xx[0] += x[0] * x[0], xx[1] += x[0] * x[1], xx[2] += x[1] * x[1];
    }
    EXPECT_NEAR(qq[0], 1, 1e-13);
    EXPECT_NEAR(qq[1], 0, 1e-13);
    EXPECT_NEAR(qq[2], 1, 1e-13);
    double b[2] = {0.7, -1.3};
    const double bq[2] = {b[0], b[1]};
    double V[4] = {1, 0, 0, 1};
    est_within_map_back(a, 2, b, V, 2);
    for (int s = 0; s < 60; ++s) {
        const double xb = r.x[2 * s] * b[0] + r.x[2 * s + 1] * b[1];
        const double qb = q[2 * s] * bq[0] + q[2 * s + 1] * bq[1];
        EXPECT_NEAR(xb, qb, 1e-9);
    }
    const double det = xx[0] * xx[2] - xx[1] * xx[1];
    EXPECT_NEAR(V[0], xx[2] / det, 1e-8 * xx[2] / det);
    EXPECT_NEAR(V[1], -xx[1] / det, 1e-8 * xx[2] / det);
    EXPECT_NEAR(V[2], -xx[1] / det, 1e-8 * xx[2] / det);
    EXPECT_NEAR(V[3], xx[0] / det, 1e-8 * xx[0] / det);
}

// A further parameter beside the covariates (an ancillary): mapped back,
// its covariance with the index x'b at any row is what it was with q'b in
// the orthonormal terms (x'A = q'), its own variance is untouched, and the
// start's map to those terms is undone by the map back.
TEST(FitWithin, OrthonormalTermsMapFurtherParameter) {
    const Rows r = make_rows(2, [](int j, int i, int) { return j == 0 ? z1(i) : z1(i) + 1e-5 * z2(i); });
    std::vector<double> q(r.x), a, original;
    ASSERT_EQ(est_within_condition(q.data(), 60, 2, &a, &original), 0);
    ASSERT_EQ(a.size(), 4u);
    const double vq[9] = {1.5, 0.2, 0.3, 0.2, 0.8, -0.4, 0.3, -0.4, 2.0};
    double V[9];
    std::copy(vq, vq + 9, V);
    double b[2] = {0.7, -1.3};
    est_within_map_back(a, 2, b, V, 3, 3);
    EXPECT_EQ(V[8], 2.0);
    for (int s = 0; s < 60; s += 7) {
        const double* x = &r.x[2 * s];
        const double* u = &q[2 * s];
        const double cx = x[0] * V[2] + x[1] * V[5];
        const double cq = u[0] * vq[2] + u[1] * vq[5];
        EXPECT_NEAR(cx, cq, 1e-9 * (std::fabs(cq) + 1));
    }
    EXPECT_EQ(V[6], V[2]);
    EXPECT_EQ(V[7], V[5]);
    double back[2] = {b[0], b[1]};
    est_within_map_to(a, 2, back);
    EXPECT_NEAR(back[0], 0.7, 1e-9);
    EXPECT_NEAR(back[1], -1.3, 1e-9);
}

// Columns apart from one another are left as they stand.
TEST(FitWithin, WellConditionedColumnsStay) {
    const Rows r = make_rows(2, [](int j, int i, int) { return j == 0 ? z1(i) : z2(i); });
    std::vector<double> x(r.x), a, original;
    ASSERT_EQ(est_within_condition(x.data(), 60, 2, &a, &original), 0);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(x, r.x);
}

}  // namespace
