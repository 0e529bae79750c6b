// The sandwich summed in the bread's factor, for a column 1e-4 from the span of the others, against mpmath.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "estimation/est_rbst.h"

namespace {

// x1 = 1..8, t = x1 + 1e-4 u, scores e, the constant last:
//   u = [1, -1, 2, 0, -2, 1, -1, 0]; e = [.5, -1, 1.5, 2, -.5, 1, -2, .25]
// mpmath at 60 digits: X = [x1, t, 1]; B = (X'X)^-1 and Bd its doubles;
// M = sum e_i^2 x_i x_i'; V = Bd M Bd; b = [1, 2, 3]; W = b' V^-1 b. The
// plain product Bd M Bd in doubles gives W 1576.5998777 and an eigenvalue
// -0.27 (the same lines with every sum a float).
const double kU[8] = {1, -1, 2, 0, -2, 1, -1, 0};
const double kE[8] = {0.5, -1, 1.5, 2, -0.5, 1, -2, 0.25};
// Bd: float(B[a, c]) from the same lines
const double kBread[9] = {8974102.58974359,   -8974230.76923077,  576.8076923076923,
                          -8974230.76923077,  8974358.974358974,  -576.9230769230769,
                          576.8076923076923,  -576.9230769230769, 0.6442307692307693};
// mp.nstr((b.T * V**-1 * b)[0], 20)
const double kWald = 1576.1698412620795092;

// b' V^-1 b by Gaussian elimination with partial pivoting (3 x 3), in
// long double: V's condition (about 1e10) would take the check's own digits.
double wald(const std::vector<double>& Vd, const std::vector<double>& bd) {
    std::vector<long double> V(Vd.begin(), Vd.end()), b(bd.begin(), bd.end());
    const int k = 3;
    for (int c = 0; c < k; ++c) {
        int p = c;
        for (int r = c + 1; r < k; ++r)
            if (std::fabs(V[r * k + c]) > std::fabs(V[p * k + c])) p = r;
        for (int j = 0; j < k; ++j) std::swap(V[c * k + j], V[p * k + j]);
        std::swap(b[c], b[p]);
        for (int r = c + 1; r < k; ++r) {
            const long double f = V[r * k + c] / V[c * k + c];
            for (int j = c; j < k; ++j) V[r * k + j] -= f * V[c * k + j];
            b[r] -= f * b[c];
        }
    }
    std::vector<long double> x(k);
    for (int r = k - 1; r >= 0; --r) {
        long double s = b[r];
        for (int j = r + 1; j < k; ++j) s -= V[r * k + j] * x[j];
        x[r] = s / V[r * k + r];
    }
    return static_cast<double>(1 * x[0] + 2 * x[1] + 3 * x[2]);
}

// The request of one equation whose covariates are read about the first
// observation's values, the constant (last) taking up the shifts, as the
// engine reads them.
RobustMultiRequest request() {
    RobustMultiRequest r;
    r.k = 3;
    r.eq_ranges.assign(1, {0, 2});
    r.centring.push_back(RobustCentring{0, 2, 1, 1.0, {}});
    r.shift = {1, 1 + 1e-4 * kU[0], 0};
    return r;
}

// The meat of the rows about the shifts, each row through the factor when
// one is given.
std::vector<double> meat(const RobustMultiRequest& r, const RobustFactor* f) {
    std::vector<double> m(9, 0.0);
    for (int i = 0; i < 8; ++i) {
        const double x1 = i + 1;
        double z[3] = {x1 - r.shift[0], (x1 + 1e-4 * kU[i]) - r.shift[1], 1};
        if (f) est_rbst_factor_apply(*f, z, 3);
        est_rbst_accum_dev(m.data(), 3, z, 3, kE[i] * kE[i]);
    }
    return m;
}

TEST(RbstFactor, NearSpanSandwichKeepsItsDigits) {
    const RobustMultiRequest r = request();
    RobustFactor f;
    ASSERT_TRUE(est_rbst_factor(r, kBread, &f));
    std::vector<double> C = meat(r, &f), V(9), work(9);
    est_rbst_sandwich(f.back.data(), C.data(), 3, 3, work.data(), V.data(), 3);
    // V held in doubles carries W to about 1e-6 (its largest eigenvalue's
    // rounding, 5e-9, beside its smallest, 4e-3).
    EXPECT_NEAR(wald(V, {1, 2, 3}), kWald, 5e-6 * kWald);
    // The meat about the shifts comes back from C.
    std::vector<double> plain = meat(r, nullptr);
    est_rbst_factor_unfold(f, C.data(), 3, 3);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b <= a; ++b) EXPECT_NEAR(C[a * 3 + b], plain[a * 3 + b], 1e-6 * plain[0]) << a << b;
}

TEST(RbstFactor, DroppedPositionAndNoFactor) {
    // A dropped coefficient (zero row and column) stays zero through the
    // factor; a bread that is not positive on its kept block has none.
    RobustMultiRequest r;
    r.k = 2;
    r.eq_ranges.assign(1, {0, 1});
    r.shift = {0, 0};
    const double dropped[4] = {4, 0, 0, 0};
    RobustFactor f;
    ASSERT_TRUE(est_rbst_factor(r, dropped, &f));
    EXPECT_DOUBLE_EQ(f.lt[0], 2);
    EXPECT_EQ(f.lt[3], 0);
    EXPECT_EQ(f.back[3], 0);
    const double indefinite[4] = {1, 2, 2, 1};
    EXPECT_FALSE(est_rbst_factor(r, indefinite, &f));
    EXPECT_FALSE(f.ready());
}

}  // namespace
