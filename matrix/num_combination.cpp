// The constant's combination of columns refined in the data to twice a double's precision.
#include "matrix/num_combination.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "matrix/num_decomp.h"

namespace {

// The steps stop once every observation's excess is within this share of
// its terms: the pair's own rounding.
constexpr double AT_ROUNDING = 64 * DBL_EPSILON * DBL_EPSILON;
// A combination from sums is a few units in its last place off; each step
// gains about a double's digits, so two reach the pair's precision and the
// others only confirm.
constexpr int MAX_STEPS = 4;

// Solves gram d = g in place of g through the Cholesky factor of gram
// scaled to a unit diagonal; false when gram is not positive definite.
bool solve_gram(const double* gram, int n, double* g) {
    const auto nn = static_cast<size_t>(n);
    std::vector<double> a(gram, gram + nn * nn), l(nn * nn), sc(nn);
    if (!num_cholesky_unit(a.data(), n, l.data(), sc.data())) return false;
    for (size_t i = 0; i < nn; ++i) g[i] /= sc[i];
    num_cholesky_unit_solve(l.data(), n, g);
    for (size_t i = 0; i < nn; ++i) g[i] /= sc[i];
    return true;
}

}  // namespace

int num_combination_refine(NumCombinationData* data, const int* use, int nuse, const double* gram, double* hi,
                           double* lo) {
    const auto nn = static_cast<size_t>(nuse);
    for (size_t u = 0; u < nn; ++u) lo[u] = 0.0;
    if (!data || nuse <= 0) return 0;
    std::vector<double> g(nn), best_hi(hi, hi + nn), best_lo(nn, 0.0);
    double best = HUGE_VAL;
    // Columns that share no observation (dummies, or dummies scaled) have
    // a diagonal gram: each share's correction is its own residual's, and
    // one step reaches the pair's precision with no pass to confirm it.
    bool apart = true;
    for (size_t i = 0; i < nn && apart; ++i)
        for (size_t j = 0; j < nn && apart; ++j) apart = i == j || gram[i * nn + j] == 0.0;
    for (int step = 0; step <= MAX_STEPS; ++step) {
        double worst = 0;
        if (int rc = data->combination_residuals(use, hi, lo, nuse, g.data(), &worst)) return rc;
        if (!(worst < best)) break;
        best = worst;
        std::copy(hi, hi + nn, best_hi.begin());
        std::copy(lo, lo + nn, best_lo.begin());
        if (worst <= AT_ROUNDING || step == MAX_STEPS || !solve_gram(gram, nuse, g.data())) break;
        // hi + lo less the correction, renormalised so hi holds the
        // nearest double and lo what no double holds.
        for (size_t u = 0; u < nn; ++u) {
            const double t = lo[u] - g[u];
            const double s = hi[u] + t;
            lo[u] = t - (s - hi[u]);
            hi[u] = s;
        }
        if (apart) {
            std::copy(hi, hi + nn, best_hi.begin());
            std::copy(lo, lo + nn, best_lo.begin());
            break;
        }
    }
    // Low parts at the pair's own rounding are what the last step left of
    // a combination a double holds.
    for (size_t u = 0; u < nn; ++u) {
        hi[u] = best_hi[u];
        lo[u] = std::fabs(best_lo[u]) <= AT_ROUNDING * std::fabs(best_hi[u]) ? 0.0 : best_lo[u];
    }
    return 0;
}

void num_combination_refine_whole(const double* gram, const double* sums, int nuse, double* hi, double* lo) {
    const auto nn = static_cast<size_t>(nuse);
    std::vector<double> r(nn);
    for (size_t u = 0; u < nn; ++u) lo[u] = 0.0;
    for (int step = 0; step < MAX_STEPS; ++step) {
        for (size_t u = 0; u < nn; ++u) {
            double s = sums[u], e = 0;
            for (size_t v = 0; v < nn; ++v) {
                num_dd_add_product(&s, &e, -gram[u * nn + v], hi[v]);
                e -= gram[u * nn + v] * lo[v];
            }
            r[u] = s + e;
        }
        if (!solve_gram(gram, nuse, r.data())) return;
        bool settled = true;
        for (size_t u = 0; u < nn; ++u) {
            const double t = lo[u] + r[u];
            const double s = hi[u] + t;
            lo[u] = t - (s - hi[u]);
            hi[u] = s;
            settled = settled && std::fabs(r[u]) <= AT_ROUNDING * std::fabs(hi[u]);
        }
        if (settled) break;
    }
    for (size_t u = 0; u < nn; ++u)
        if (std::fabs(lo[u]) <= AT_ROUNDING * std::fabs(hi[u])) lo[u] = 0.0;
}

namespace {

// Whether x is a whole number that a double holds with room to spare.
bool whole_number(double x) { return std::fabs(x) < 0x1p52 && x == std::nearbyint(x); }

}  // namespace

int num_combination_refine_shares(NumCombinationData* data, const double* raw, int ld, const double* totals,
                                  const unsigned char* whole, double* cons, double* low, int k) {
    std::vector<int> use;
    std::vector<double> hi, sums;
    bool from_sums = totals && whole;
    for (int j = 0; j < k; ++j) {
        low[j] = 0.0;
        if (cons[j] != 0.0) {
            use.push_back(j);
            hi.push_back(cons[j]);
            if (from_sums) {
                sums.push_back(totals[j]);
                from_sums = whole[j] && whole_number(totals[j]);
            }
        }
    }
    if (use.empty()) return 0;
    const size_t q = use.size();
    std::vector<double> gram(q * q), lo(q);
    for (size_t r = 0; r < q; ++r)
        for (size_t t = 0; t < q; ++t) {
            const double g = raw[static_cast<size_t>(use[r]) * static_cast<size_t>(ld) + static_cast<size_t>(use[t])];
            gram[r * q + t] = g;
            from_sums = from_sums && whole_number(g);
        }
    if (from_sums) {
        num_combination_refine_whole(gram.data(), sums.data(), static_cast<int>(q), hi.data(), lo.data());
    } else if (int rc = num_combination_refine(data, use.data(), static_cast<int>(q), gram.data(), hi.data(),
                                               lo.data())) {
        return rc;
    }
    for (size_t r = 0; r < q; ++r) {
        cons[use[r]] = hi[r];
        low[use[r]] = lo[r];
    }
    return 0;
}

int NumCombinationRows::combination_residuals(const int* use, const double* hi, const double* lo, int nuse, double* g,
                                              double* worst) {
    for (int u = 0; u < nuse; ++u) g[u] = 0;
    double most = 0;
    for (long i = 0; i < n; ++i) {
        const double* row = x + i * stride;
        double terms = 0;
        const double e = num_combination_row(hi, lo, nuse, [&](int u) { return row[use[u]]; }, &terms);
        if (e == 0) continue;
        most = std::max(most, terms > 0 ? std::fabs(e) / terms : HUGE_VAL);
        for (int u = 0; u < nuse; ++u) g[u] += row[use[u]] * e;
    }
    *worst = most;
    return 0;
}
