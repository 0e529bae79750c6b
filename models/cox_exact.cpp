// Exact tie kernels of Cox regression: the exact partial sums over subsets and the exact marginal quadrature.
#include "models/cox_exact.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/interp_state.h"

// The roots of the Laguerre polynomial L15 and the weights
// x / (16^2 L16(x)^2), found by Newton's method on the three-term recurrence
// in quadruple precision and written to 22 digits, so that each constant is
// the double nearest the true value.
const double cox_laguerre_nodes[15] = {
    9.330781201728180476290e-02, 4.926917403018839089601e-01, 1.215595412070949463730e+00,
    2.269949526203743202474e+00, 3.667622721751437277249e+00, 5.425336627413553165344e+00,
    7.565916226613067860497e+00, 1.012022856801911273479e+01, 1.313028248217572356410e+01,
    1.665440770832995782252e+01, 2.077647889944876677292e+01, 2.562389422672878014459e+01,
    3.140751916975393851524e+01, 3.853068330648600941625e+01, 4.802608557268579434657e+01,
};
const double cox_laguerre_weights[15] = {
    2.182348859400868898564e-01, 3.422101779228833296389e-01, 2.630275779416800974148e-01,
    1.264258181059305358430e-01, 4.020686492100091484159e-02, 8.563877803611838363916e-03,
    1.212436147214252076219e-03, 1.116743923442519419926e-04, 6.459926762022900924653e-06,
    2.226316907096272630332e-07, 4.227430384979365007351e-09, 3.921897267041089290385e-11,
    1.456515264073126406333e-13, 1.483027051113301335462e-16, 1.600594906211133231050e-20,
};

namespace {

// What an exact-partial walk carries: the sums only, with their first
// derivative in one coefficient, or with the first derivatives in two
// coefficients and the second derivative in both.
enum class Carry { Value, Grad, Hess };

double finite_or_missing(double v)
{
    return std::isfinite(v) ? v : MISSING;
}

void grow(std::vector<double>& v, int D)
{
    if (v.size() < static_cast<size_t>(D) + 1) v.resize(static_cast<size_t>(D) + 1);
}

// The elementary symmetric function of order D of r[0..R-1] (B), and with it
// its derivatives, built one member at a time: after member m, B[o] is the
// sum over the o-subsets of the first m members. Adding member m raises each
// order o from the order below it (B[o] += r_m B[o-1]), walking the orders
// downwards so that B[o-1] is still the value before member m. Orders above
// m do not exist yet, and an order below D - (R - m) can no longer reach D
// with the members left, so neither is touched. Derivatives follow by the
// product rule, with d r_m / d b_i = r_m x_mi.
template <Carry K>
int exactp_walk(int R, int D, const double* r, const double* xi, const double* xj,
                CoxExactWork& w, double* out)
{
    if (D < 0 || D > R) {  // no subset of that size
        *out = 0;
        return 0;
    }
    if (D == 0) {  // the empty product, constant in b
        *out = K == Carry::Value ? 1.0 : 0.0;
        return 0;
    }
    grow(w.B, D);
    if constexpr (K != Carry::Value) grow(w.Ai, D);
    if constexpr (K == Carry::Hess) {
        grow(w.Aj, D);
        grow(w.C, D);
    }
    double* B = w.B.data();
    double* Ai = w.Ai.data();
    double* Aj = w.Aj.data();
    double* C = w.C.data();
    B[0] = 1;
    if constexpr (K != Carry::Value) Ai[0] = 0;
    if constexpr (K == Carry::Hess) {
        Aj[0] = 0;
        C[0] = 0;
    }

    const int slack = R - D;  // members each subset leaves out
    for (int m = 1; m <= R; ++m) {
        if (int b = sys_poll_step()) return b;
        const double rm = r[m - 1];
        const double xmi = K != Carry::Value ? xi[m - 1] : 0.0;
        const double xmj = K == Carry::Hess ? xj[m - 1] : 0.0;
        int top = D;
        if (m <= D) {  // order m appears with its first subset, all of the first m members
            if constexpr (K == Carry::Hess) {
                C[m] = rm * (C[m - 1] + xmi * Aj[m - 1] + xmj * Ai[m - 1] + xmi * xmj * B[m - 1]);
                Aj[m] = rm * (Aj[m - 1] + xmj * B[m - 1]);
            }
            if constexpr (K != Carry::Value) Ai[m] = rm * (Ai[m - 1] + xmi * B[m - 1]);
            B[m] = rm * B[m - 1];
            top = m - 1;
        }
        const int low = std::max(1, m - slack);
        for (int o = top; o >= low; --o) {
            if constexpr (K == Carry::Hess) {
                C[o] += rm * (C[o - 1] + xmi * Aj[o - 1] + xmj * Ai[o - 1] + xmi * xmj * B[o - 1]);
                Aj[o] += rm * (Aj[o - 1] + xmj * B[o - 1]);
            }
            if constexpr (K != Carry::Value) Ai[o] += rm * (Ai[o - 1] + xmi * B[o - 1]);
            B[o] += rm * B[o - 1];
        }
    }
    if constexpr (K == Carry::Value) *out = finite_or_missing(B[D]);
    else if constexpr (K == Carry::Grad) *out = finite_or_missing(Ai[D]);
    else *out = finite_or_missing(C[D]);
    return 0;
}

// Per-node sums of the exact marginal walk. With a = z r_m / S,
// f = 1 - exp(-a) and g = a exp(-a) / f (the derivative of ln f in ln a):
// P = prod_m f^w_m, Ti and Tj = sum_m w_m g u_m (u the covariate centred at
// the survivors' mean S1/S), Q = sum_m w_m a g'(a) u_mi u_mj, G = sum_m w_m g.
struct MarginalNodes {
    double P[COX_LAGUERRE_N], Ti[COX_LAGUERRE_N], Tj[COX_LAGUERRE_N];
    double Q[COX_LAGUERRE_N], G[COX_LAGUERRE_N];
};

// Walks the members once, each member updating all nodes, so that the poll
// step counts members. f comes from expm1 so a tiny r_m / S keeps its digits.
template <Carry K>
int exactm_walk(int n, const double* r, const double* wt, const double* xi, const double* xj,
                double S, double mi, double mj, MarginalNodes& nd)
{
    std::fill(nd.P, nd.P + COX_LAGUERRE_N, 1.0);
    std::fill(nd.Ti, nd.Ti + COX_LAGUERRE_N, 0.0);
    std::fill(nd.Tj, nd.Tj + COX_LAGUERRE_N, 0.0);
    std::fill(nd.Q, nd.Q + COX_LAGUERRE_N, 0.0);
    std::fill(nd.G, nd.G + COX_LAGUERRE_N, 0.0);
    for (int m = 0; m < n; ++m) {
        if (int b = sys_poll_step()) return b;
        const double wm = wt ? wt[m] : 1.0;
        const double rs = r[m] / S;
        const double ui = K != Carry::Value ? xi[m] - mi : 0.0;
        const double uj = K == Carry::Hess ? xj[m] - mj : 0.0;
        for (int q = 0; q < COX_LAGUERRE_N; ++q) {
            const double a = cox_laguerre_nodes[q] * rs;
            const double f = -std::expm1(-a);
            nd.P[q] *= wm == 1.0 ? f : num_pow_m(f, wm);
            if constexpr (K != Carry::Value) {
                // g -> 1 and a g'(a) -> 0 as a -> 0; both vanish as a grows.
                const double g = a > 0 ? a / std::expm1(a) : 1.0;
                nd.Ti[q] += wm * g * ui;
                if constexpr (K == Carry::Hess) {
                    const double ag1 = a > 0 ? g * (f - a) / f : 0.0;
                    nd.Tj[q] += wm * g * uj;
                    nd.Q[q] += wm * ag1 * ui * uj;
                    nd.G[q] += wm * g;
                }
            }
        }
    }
    return 0;
}

}  // namespace

int est_cox_exactp_value(int R, int D, const double* r, CoxExactWork& w, double* out)
{
    return exactp_walk<Carry::Value>(R, D, r, nullptr, nullptr, w, out);
}

int est_cox_exactp_grad(int R, int D, const double* r, const double* xi, CoxExactWork& w,
                        double* out)
{
    return exactp_walk<Carry::Grad>(R, D, r, xi, nullptr, w, out);
}

int est_cox_exactp_hess(int R, int D, const double* r, const double* xi, const double* xj,
                        CoxExactWork& w, double* out)
{
    return exactp_walk<Carry::Hess>(R, D, r, xi, xj, w, out);
}

// Without survivors the tied members cannot fail before anyone: the caller
// adds nothing for such a group, and 0 says so.
int est_cox_exactp_derivs(int R, int D, const double* r, const double* x, int k, bool lower,
                          CoxExactWork& w, double* Bi)
{
    const size_t K = static_cast<size_t>(k);
    if (w.Bij.size() < K * K) w.Bij.resize(K * K);
    double* Bij = w.Bij.data();
    // The pairs (i, j) asked for, as est_cox_exactp_hess takes them.
    w.pairs.clear();
    for (int i = 0; i < k; ++i)
        for (int j = lower ? 0 : i; j < (lower ? i + 1 : k); ++j) w.pairs.emplace_back(i, j);
    const size_t np = w.pairs.size();
    if (D <= 0 || D > R) {  // no subset of that size, or the empty product: constant in b
        std::fill(Bi, Bi + K, 0.0);
        for (const auto& [i, j] : w.pairs) Bij[static_cast<size_t>(i) * K + j] = 0;
        return 0;
    }
    // The same recurrences as exactp_walk, every coefficient's and pair's
    // carried beside the one B: each sum sees the operations, in the order,
    // that its own walk gives it. Order o of coefficient i is A[o K + i],
    // of pair p C[o np + p].
    const size_t n = static_cast<size_t>(D) + 1;
    grow(w.B, D);
    if (w.Ai.size() < K * n) w.Ai.resize(K * n);
    if (w.C.size() < np * n) w.C.resize(np * n);
    if (w.Aj.size() < K) w.Aj.resize(K);
    double* B = w.B.data();
    double* A = w.Ai.data();
    double* C = w.C.data();
    double* xm = w.Aj.data();   // the member's covariates
    B[0] = 1;
    std::fill(A, A + K, 0.0);
    std::fill(C, C + np, 0.0);
    const std::pair<int, int>* pairs = w.pairs.data();

    // Raises order o by the member (score rm, covariates xm) from the order
    // below it; Fresh where the order appears with this member.
    const auto raise = [&]<bool Fresh>(size_t o, double rm) {
        const double b = B[o - 1];
        const double* a = A + (o - 1) * K;
        const double* c = C + (o - 1) * np;
        double* co = C + o * np;
        for (size_t p = 0; p < np; ++p) {
            const double xmi = xm[pairs[p].first], xmj = xm[pairs[p].second];
            const double t = rm * (c[p] + xmi * a[pairs[p].second] + xmj * a[pairs[p].first] + xmi * xmj * b);
            if constexpr (Fresh) co[p] = t;
            else co[p] += t;
        }
        double* ao = A + o * K;
        for (size_t i = 0; i < K; ++i) {
            const double t = rm * (a[i] + xm[i] * b);
            if constexpr (Fresh) ao[i] = t;
            else ao[i] += t;
        }
        if constexpr (Fresh) B[o] = rm * b;
        else B[o] += rm * b;
    };
    const int slack = R - D;
    for (int m = 1; m <= R; ++m) {
        if (int b = sys_poll_step()) return b;
        const double rm = r[m - 1];
        for (size_t i = 0; i < K; ++i) xm[i] = x[i * static_cast<size_t>(R) + static_cast<size_t>(m - 1)];
        int top = D;
        if (m <= D) {
            raise.template operator()<true>(static_cast<size_t>(m), rm);
            top = m - 1;
        }
        const int low = std::max(1, m - slack);
        for (int o = top; o >= low; --o) raise.template operator()<false>(static_cast<size_t>(o), rm);
    }
    for (size_t i = 0; i < K; ++i) Bi[i] = finite_or_missing(A[static_cast<size_t>(D) * K + i]);
    for (size_t p = 0; p < np; ++p)
        Bij[static_cast<size_t>(pairs[p].first) * K + static_cast<size_t>(pairs[p].second)] =
            finite_or_missing(C[static_cast<size_t>(D) * np + p]);
    return 0;
}

int est_cox_exactm_value(int n, const double* r, const double* wt, double S, double* out)
{
    *out = 0;
    if (!(S > 0)) return 0;
    MarginalNodes nd;
    if (int b = exactm_walk<Carry::Value>(n, r, wt, nullptr, nullptr, S, 0, 0, nd)) return b;
    double L = 0;
    for (int q = 0; q < COX_LAGUERRE_N; ++q) L += cox_laguerre_weights[q] * nd.P[q];
    *out = finite_or_missing(L);
    return 0;
}

// d a_m / d b_i = a_m u_mi, so d P / d b_i = P sum_m w_m g_m u_mi.
int est_cox_exactm_grad(int n, const double* r, const double* wt, const double* xi, double S1i,
                        double S, double* out)
{
    *out = 0;
    if (!(S > 0)) return 0;
    MarginalNodes nd;
    if (int b = exactm_walk<Carry::Grad>(n, r, wt, xi, nullptr, S, S1i / S, 0, nd)) return b;
    double Li = 0;
    for (int q = 0; q < COX_LAGUERRE_N; ++q) Li += cox_laguerre_weights[q] * nd.P[q] * nd.Ti[q];
    *out = finite_or_missing(Li);
    return 0;
}

// Differentiating P Ti in b_j: P Tj Ti from P, and from Ti the change of g
// through a (a g'(a) u_mj) and of u_mi through the survivors' mean, whose
// derivative is V = S2ij / S - (S1i / S)(S1j / S), the same for every member.
int est_cox_exactm_hess(int n, const double* r, const double* wt, const double* xi,
                        const double* xj, double S1i, double S1j, double S2ij, double S,
                        double* out)
{
    *out = 0;
    if (!(S > 0)) return 0;
    const double mi = S1i / S, mj = S1j / S;
    const double V = S2ij / S - mi * mj;
    MarginalNodes nd;
    if (int b = exactm_walk<Carry::Hess>(n, r, wt, xi, xj, S, mi, mj, nd)) return b;
    double Lij = 0;
    for (int q = 0; q < COX_LAGUERRE_N; ++q)
        Lij += cox_laguerre_weights[q] * nd.P[q] * (nd.Ti[q] * nd.Tj[q] + nd.Q[q] - V * nd.G[q]);
    *out = finite_or_missing(Lij);
    return 0;
}
