// Exact tie kernels of Cox regression: subset sums against enumeration, the quadrature rule, derivatives.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/interp_state.h"
#include "models/cox_exact.h"

namespace {

// Two covariates per member and r = exp(x'b), so that finite differences in
// b check the derivative kernels.
struct Members {
    std::vector<double> x1, x2;
    std::vector<double> r(const double b[2]) const {
        std::vector<double> out(x1.size());
        for (size_t m = 0; m < x1.size(); ++m) out[m] = std::exp(x1[m] * b[0] + x2[m] * b[1]);
        return out;
    }
    const double* x(int i) const { return i == 0 ? x1.data() : x2.data(); }
};

Members random_members(int n, std::mt19937& gen) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Members s;
    for (int m = 0; m < n; ++m) {
        s.x1.push_back(u(gen));
        s.x2.push_back(2 * u(gen));
    }
    return s;
}

// The sum over all D-subsets of the product of r, by listing the subsets.
double enumerate_subsets(const std::vector<double>& r, int D) {
    const int R = static_cast<int>(r.size());
    double sum = 0;
    for (uint32_t mask = 0; mask < (1u << R); ++mask) {
        if (std::popcount(mask) != D) continue;
        double p = 1;
        for (int m = 0; m < R; ++m)
            if (mask & (1u << m)) p *= r[m];
        sum += p;
    }
    return sum;
}

void expect_rel(double got, double want, double tol, const char* what) {
    EXPECT_LE(std::fabs(got - want), tol * std::fabs(want)) << what << ": got " << got << " want " << want;
}

// ---------------------------------------------------------------- the rule

// L_n(x) and L_{n-1}(x) by the three-term recurrence, in long double.
void laguerre(int n, long double x, long double* ln, long double* lnm1) {
    long double p0 = 1, p1 = 1 - x;
    for (int k = 1; k < n; ++k) {
        const long double p2 = ((2 * k + 1 - x) * p1 - k * p0) / (k + 1);
        p0 = p1;
        p1 = p2;
    }
    *ln = p1;
    *lnm1 = p0;
}

TEST(CoxLaguerre, NodesAreRootsOfL15) {
    for (int q = 0; q < COX_LAGUERRE_N; ++q) {
        const long double z = cox_laguerre_nodes[q];
        long double l15, l14;
        laguerre(15, z, &l15, &l14);
        // The Newton step from the stored node, against the node itself:
        // L15 is small on the scale of its slope there.
        const long double slope = 15 * (l15 - l14) / z;
        EXPECT_LT(std::fabs(static_cast<double>(l15 / slope / z)), 1e-14) << "node " << q + 1;
        if (q > 0) {
            EXPECT_GT(cox_laguerre_nodes[q], cox_laguerre_nodes[q - 1]);
        }
    }
}

TEST(CoxLaguerre, WeightsIntegrateEveryPowerUpTo29) {
    long double factorial = 1;
    for (int k = 0; k <= 29; ++k) {
        if (k > 0) factorial *= k;
        long double sum = 0;
        for (int q = 0; q < COX_LAGUERRE_N; ++q)
            sum += cox_laguerre_weights[q] * std::pow(static_cast<long double>(cox_laguerre_nodes[q]), k);
        EXPECT_LT(std::fabs(static_cast<double>(sum / factorial - 1)), 1e-12) << "k = " << k;
    }
}

TEST(CoxLaguerre, AgreesWithPublishedTwelveDigitValues) {
    struct Row { const double* table; int index; double value; };
    const Row rows[] = {
        {cox_laguerre_nodes, 0, 0.093307812017},   {cox_laguerre_nodes, 1, 0.492691740302},
        {cox_laguerre_nodes, 14, 48.026085572686}, {cox_laguerre_weights, 0, 0.21823488594},
        {cox_laguerre_weights, 1, 0.342210177923}, {cox_laguerre_weights, 14, 1.60059490621e-20},
    };
    for (const Row& row : rows) expect_rel(row.table[row.index], row.value, 1e-11, "rule entry");
}

// ---------------------------------------------------------------- exact partial

struct PartialCase { int R, D; };
// Larger groups before smaller ones, so one work record carries stale orders
// from the previous case into the next.
const PartialCase kPartialCases[] = {
    {9, 4}, {8, 7} /* D = R - 1 */, {7, 7} /* D = R */, {6, 1}, {5, 2}, {2, 1}, {1, 1},
    {6, 5}, {3, 2}, {10, 3},
};

TEST(CoxExactPartial, ValueIsTheSumOverSubsetsOfProducts) {
    std::mt19937 gen(17);
    CoxExactWork work;
    const double b[2] = {0.4, -0.3};
    for (const PartialCase& c : kPartialCases) {
        const std::vector<double> r = random_members(c.R, gen).r(b);
        double B = 0;
        ASSERT_EQ(est_cox_exactp_value(c.R, c.D, r.data(), work, &B), 0);
        SCOPED_TRACE(testing::Message() << "R = " << c.R << ", D = " << c.D);
        expect_rel(B, enumerate_subsets(r, c.D), 1e-13, "value");
    }
}

TEST(CoxExactPartial, DegenerateOrders) {
    CoxExactWork work;
    const double r[3] = {2, 3, 5};
    const double x[3] = {1, 1, 1};
    double v = -1;
    ASSERT_EQ(est_cox_exactp_value(3, 0, r, work, &v), 0);
    EXPECT_EQ(v, 1.0);  // the empty subset
    ASSERT_EQ(est_cox_exactp_grad(3, 0, r, x, work, &v), 0);
    EXPECT_EQ(v, 0.0);
    ASSERT_EQ(est_cox_exactp_value(3, 4, r, work, &v), 0);
    EXPECT_EQ(v, 0.0);  // no subset that large
}

// Derivatives against central differences in b: the gradient against the
// value, the Hessian against the gradient, for i != j and i == j.
TEST(CoxExactPartial, DerivativesMatchFiniteDifferences) {
    std::mt19937 gen(29);
    CoxExactWork work;
    const double b0[2] = {0.3, 0.2};
    const double h = 1e-5;
    for (const PartialCase& c : kPartialCases) {
        SCOPED_TRACE(testing::Message() << "R = " << c.R << ", D = " << c.D);
        const Members s = random_members(c.R, gen);
        auto value = [&](const double b[2]) {
            const std::vector<double> r = s.r(b);
            double v = 0;
            EXPECT_EQ(est_cox_exactp_value(c.R, c.D, r.data(), work, &v), 0);
            return v;
        };
        auto grad = [&](const double b[2], int i) {
            const std::vector<double> r = s.r(b);
            double v = 0;
            EXPECT_EQ(est_cox_exactp_grad(c.R, c.D, r.data(), s.x(i), work, &v), 0);
            return v;
        };
        const std::vector<double> r0 = s.r(b0);
        for (int i = 0; i < 2; ++i) {
            double bp[2] = {b0[0], b0[1]}, bm[2] = {b0[0], b0[1]};
            bp[i] += h;
            bm[i] -= h;
            expect_rel(grad(b0, i), (value(bp) - value(bm)) / (2 * h), 1e-8, "gradient");
            for (int j = 0; j < 2; ++j) {
                double pj[2] = {b0[0], b0[1]}, mj[2] = {b0[0], b0[1]};
                pj[j] += h;
                mj[j] -= h;
                double H = 0;
                ASSERT_EQ(est_cox_exactp_hess(c.R, c.D, r0.data(), s.x(i), s.x(j), work, &H), 0);
                expect_rel(H, (grad(pj, i) - grad(mj, i)) / (2 * h), 1e-8, "hessian");
            }
        }
    }
}

// ---------------------------------------------------------------- exact marginal

// A member alone, and a tied pair with equal scores, against the integrals
// of exp(-t)(1 - exp(-a t))^D over t: a / (1 + a) and
// 1 - 2/(1 + a) + 1/(1 + 2a) = 2a^2 / ((1 + a)(1 + 2a)), with a = r / S.
// The rule is nearly exact while the integrand is smooth on the scale of the
// nodes and loses digits as a grows; the tolerances follow that.
TEST(CoxExactMarginal, TiedPairAndSingleMemberMatchTheIntegrals) {
    struct Row { double a, tol; };
    const Row rows[] = {{1e-12, 1e-12}, {0.25, 1e-12}, {1, 1e-7}, {2, 1e-4}};
    const double S = 3.5;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "a = " << row.a);
        const double r[2] = {row.a * S, row.a * S};
        double L = 0;
        ASSERT_EQ(est_cox_exactm_value(1, r, nullptr, S, &L), 0);
        expect_rel(L, row.a / (1 + row.a), row.tol, "one member");
        ASSERT_EQ(est_cox_exactm_value(2, r, nullptr, S, &L), 0);
        expect_rel(L, 2 * row.a * row.a / ((1 + row.a) * (1 + 2 * row.a)), row.tol, "tied pair");
    }
}

// The tied group and its survivors at b: risk scores, weights, and the
// survivors' sums S, S1 and S2 of w exp(x'b).
struct MarginalGroup {
    Members tied, surv;
    std::vector<double> tied_w, surv_w;
    struct Sums { double S, S1[2], S2[2][2]; };
    Sums sums(const double b[2]) const {
        Sums s{};
        const std::vector<double> e = surv.r(b);
        for (size_t m = 0; m < e.size(); ++m) {
            const double we = surv_w[m] * e[m];
            const double x[2] = {surv.x1[m], surv.x2[m]};
            s.S += we;
            for (int i = 0; i < 2; ++i) {
                s.S1[i] += we * x[i];
                for (int j = 0; j < 2; ++j) s.S2[i][j] += we * x[i] * x[j];
            }
        }
        return s;
    }
    double value(const double b[2]) const {
        const std::vector<double> r = tied.r(b);
        double L = 0;
        EXPECT_EQ(est_cox_exactm_value(static_cast<int>(r.size()), r.data(), tied_w.data(),
                                       sums(b).S, &L), 0);
        return L;
    }
    double grad(const double b[2], int i) const {
        const std::vector<double> r = tied.r(b);
        const Sums s = sums(b);
        double L = 0;
        EXPECT_EQ(est_cox_exactm_grad(static_cast<int>(r.size()), r.data(), tied_w.data(),
                                      tied.x(i), s.S1[i], s.S, &L), 0);
        return L;
    }
    double hess(const double b[2], int i, int j) const {
        const std::vector<double> r = tied.r(b);
        const Sums s = sums(b);
        double L = 0;
        EXPECT_EQ(est_cox_exactm_hess(static_cast<int>(r.size()), r.data(), tied_w.data(),
                                      tied.x(i), tied.x(j), s.S1[i], s.S1[j], s.S2[i][j], s.S,
                                      &L), 0);
        return L;
    }
};

TEST(CoxExactMarginal, DerivativesMatchFiniteDifferences) {
    std::mt19937 gen(41);
    MarginalGroup g;
    g.tied = random_members(4, gen);
    g.tied_w = {1, 2, 1.5, 1};
    g.surv = random_members(6, gen);
    g.surv_w = {1, 3, 1, 0.5, 2, 1};
    const double b0[2] = {0.5, -0.4};
    const double h = 1e-5;
    for (int i = 0; i < 2; ++i) {
        double bp[2] = {b0[0], b0[1]}, bm[2] = {b0[0], b0[1]};
        bp[i] += h;
        bm[i] -= h;
        expect_rel(g.grad(b0, i), (g.value(bp) - g.value(bm)) / (2 * h), 1e-7, "gradient");
        for (int j = 0; j < 2; ++j) {
            double pj[2] = {b0[0], b0[1]}, mj[2] = {b0[0], b0[1]};
            pj[j] += h;
            mj[j] -= h;
            SCOPED_TRACE(testing::Message() << "i = " << i << ", j = " << j);
            expect_rel(g.hess(b0, i, j), (g.grad(pj, i) - g.grad(mj, i)) / (2 * h), 1e-7,
                       "hessian");
        }
    }
}

// A member of weight 2 enters the product squared: the same as two members
// of weight 1 with its score and covariates, in the value and its derivatives.
TEST(CoxExactMarginal, WeightTwoCountsAsTwoMembers) {
    const double r1[2] = {0.7, 1.9}, w1[2] = {2, 1};
    const double x1[2] = {0.3, -1.2}, y1[2] = {1.1, 0.4};
    const double r2[3] = {0.7, 0.7, 1.9};
    const double x2[3] = {0.3, 0.3, -1.2}, y2[3] = {1.1, 1.1, 0.4};
    const double S = 4.2, S1i = 0.8, S1j = -1.3, S2ij = 2.2;
    double a = 0, b = 0;
    ASSERT_EQ(est_cox_exactm_value(2, r1, w1, S, &a), 0);
    ASSERT_EQ(est_cox_exactm_value(3, r2, nullptr, S, &b), 0);
    expect_rel(a, b, 1e-14, "value");
    ASSERT_EQ(est_cox_exactm_grad(2, r1, w1, x1, S1i, S, &a), 0);
    ASSERT_EQ(est_cox_exactm_grad(3, r2, nullptr, x2, S1i, S, &b), 0);
    expect_rel(a, b, 1e-13, "gradient");
    ASSERT_EQ(est_cox_exactm_hess(2, r1, w1, x1, y1, S1i, S1j, S2ij, S, &a), 0);
    ASSERT_EQ(est_cox_exactm_hess(3, r2, nullptr, x2, y2, S1i, S1j, S2ij, S, &b), 0);
    expect_rel(a, b, 1e-13, "hessian");
}

// ---------------------------------------------------------------- Break

TEST(CoxExactKernels, PendingBreakIsReturned) {
    CoxExactWork work;
    const double r[3] = {1, 2, 3}, x[3] = {0, 1, 2};
    double v = 0;
    g_interp.break_flag = 1;
    const int rc_partial = est_cox_exactp_hess(3, 2, r, x, x, work, &v);
    const int rc_marginal = est_cox_exactm_value(3, r, nullptr, 2.0, &v);
    g_interp.break_flag = 0;
    EXPECT_EQ(rc_partial, 1);
    EXPECT_EQ(rc_marginal, 1);
}

// The walk of every derivative at once gives each sum bit for bit as its own
// walk does, in either orientation of the pairs and at the degenerate orders
// (D 0 and D > R give 0), with a work record that carries larger groups.
TEST(CoxExactPartial, OneWalkOfEveryDerivativeIsEachOwnWalk) {
    std::mt19937 gen(41);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    CoxExactWork work, each;
    const int k = 3;
    std::vector<PartialCase> cases(std::begin(kPartialCases), std::end(kPartialCases));
    cases.push_back({4, 0});
    cases.push_back({3, 5});
    for (const PartialCase& c : cases) {
        std::vector<double> r(static_cast<size_t>(c.R)), x(static_cast<size_t>(k * c.R));
        for (double& v : r) v = std::exp(u(gen));
        for (double& v : x) v = u(gen);
        auto col = [&](int i) { return x.data() + static_cast<size_t>(i) * c.R; };
        for (bool lower : {true, false}) {
            SCOPED_TRACE(testing::Message() << "R = " << c.R << ", D = " << c.D << (lower ? ", lower" : ", upper"));
            std::vector<double> Bi(k, -1);
            ASSERT_EQ(est_cox_exactp_derivs(c.R, c.D, r.data(), x.data(), k, lower, work, Bi.data()), 0);
            for (int i = 0; i < k; ++i) {
                double g = 0;
                ASSERT_EQ(est_cox_exactp_grad(c.R, c.D, r.data(), col(i), each, &g), 0);
                EXPECT_EQ(std::bit_cast<uint64_t>(Bi[static_cast<size_t>(i)]), std::bit_cast<uint64_t>(g)) << i;
                for (int j = lower ? 0 : i; j < (lower ? i + 1 : k); ++j) {
                    double h = 0;
                    ASSERT_EQ(est_cox_exactp_hess(c.R, c.D, r.data(), col(i), col(j), each, &h), 0);
                    EXPECT_EQ(std::bit_cast<uint64_t>(work.Bij[static_cast<size_t>(i * k + j)]),
                              std::bit_cast<uint64_t>(h))
                        << i << ", " << j;
                }
            }
        }
    }
}

}  // namespace
