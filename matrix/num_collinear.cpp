// The inverse of the kept regressors' cross-products, after the one decision
// of which regressors are kept (num_rank_decide).
#include "matrix/num_collinear.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "data/num_sums.h"
#include "engine/settings.h"
#include "matrix/mat_store.h"
#include "matrix/num_finite.h"
#include "matrix/num_rank.h"
#include "matrix/num_sweep.h"

bool num_spread_negligible(double variance, double mean) {
    const double floor = NUM_ZERO_SPREAD * mean;
    return !(variance > floor * floor);
}

namespace {

// The decision on the block's columns (num_rank_decide).
int decide_block(double* a, int first, int last, const double* means, double n, bool has_constant,
                 const NumRankSource& source, NumRank* rank) {
    const int64_t ms = mat_matsize();
    const int k = last - first + 1;
    NumRankColumns cols;
    cols.c = a + first * ms + first;
    cols.ld = static_cast<int>(ms);
    cols.k = k;
    cols.mean = means;
    cols.n = n;
    cols.has_constant = has_constant;
    cols.source = source;
    if (int rc = num_rank_decide(cols, num_rank_tol(), rank)) return rc;
    return 0;
}

void zero_set_aside(double* a, int first, int k, const std::vector<unsigned char>& kept) {
    const int64_t ms = mat_matsize();
    for (int i = 0; i < k; ++i) {
        if (kept[static_cast<size_t>(i)]) continue;
        for (int j = 0; j < k; ++j) a[(first + i) * ms + first + j] = a[(first + j) * ms + first + i] = 0.0;
    }
}

}  // namespace

int num_collinear_sweep(double* a, int first, int last, const double* means, double n, const NumRankSource& source) {
    const int k = last - first + 1;
    if (k <= 0) return 0;
    // Without means the block holds raw sums and is judged as it stands.
    NumRank rank;
    if (int rc = decide_block(a, first, last, means, n, means != nullptr, source, &rank)) return rc;
    zero_set_aside(a, first, k, rank.kept);
    return num_sweep_inv_kept(a, first, last);
}

// A column's share of the constant below this fraction of the largest is
// what rounding leaves of the regression that finds it.
constexpr double NUM_SHARE_NEGLIGIBLE = 1e-9;
// A column's spread about the means that the kept columns leave less than
// this fraction of is what rounding leaves of an exact combination.
constexpr double NUM_REMAINDER_ROUNDING = 1e-12;

double num_carrier_share(double a, double kept_sum, double carrier_sum) {
    // A part of the column's spread at the level of rounding is none: far
    // from zero, its column would carry that rounding into the constant's
    // combination.
    const double part = std::fabs(a) * std::sqrt(kept_sum);
    return part > NUM_REMAINDER_ROUNDING * std::sqrt(carrier_sum) ? a : 0.0;
}

void num_constant_trim(double* cons, int k, const double* rms) {
    // A share that adds less than rounding to the constant (its column's
    // root mean square times its weight) is none.
    double largest = 0;
    for (int i = 0; i < k; ++i) largest = std::max(largest, std::fabs(cons[i]) * rms[i]);
    for (int i = 0; i < k; ++i)
        if (!(std::fabs(cons[i]) * rms[i] > NUM_SHARE_NEGLIGIBLE * largest)) cons[i] = 0.0;
}

// Without a constant the kept columns K are those kept about the means, and
// perhaps one more column x whose part along the constant is not explained
// by K: x = d 1 + X_K a about zero, d = m_x - m_K'a. The fit's space is then
// that of the constant and K about their means, Z = [1, X_K - 1 m_K'], whose
// cross-products are diag(n, C_K) and well conditioned whatever the means.
// The kept columns are Z T for a square T; with R = T^-1 their coefficients
// are R times Z's (mean of y, C_K^-1 c_Ky) and their inverse cross-products
// R diag(1/n, C_K^-1) R'. R's row of x is g = (1, -m_K') / d and the row of
// a column r of K is e_r - a_r g.
int num_collinear_sweep_raw(double* a, int first, int last, const double* means, double n, const double* cy,
                            double my, double* coef, double* cons, const NumRankSource& source,
                            unsigned char* about_means_out) {
    const int64_t ms = mat_matsize();
    const int k = last - first + 1;
    if (k <= 0) return 0;
    auto at = [&](int i, int j) -> double& { return a[(first + i) * ms + first + j]; };
    const auto kk = static_cast<size_t>(k);
    std::vector<double> c0(kk * kk);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) c0[i * kk + j] = at(i, j);
    NumRank rank;
    if (int rc = decide_block(a, first, last, means, n, false, source, &rank)) return rc;
    // The carrier brings the constant in: the others kept are inverted
    // about the means.
    const int x = rank.spans_constant ? rank.carrier : -1;
    // The kept columns' sums about zero are the fit's: they must be finite.
    for (int i = 0; i < k; ++i) {
        if (!rank.kept[static_cast<size_t>(i)]) continue;
        const double size = c0[i * kk + i] + n * means[i] * means[i];
        if (int rc = num_require_finite(&size, 1, 1, 1)) return rc;
    }
    std::vector<unsigned char> about_means(rank.kept);
    if (x >= 0) about_means[static_cast<size_t>(x)] = 0;
    if (about_means_out) std::copy(about_means.begin(), about_means.end(), about_means_out);
    zero_set_aside(a, first, k, about_means);
    if (int rc = num_sweep_inv_kept(a, first, last)) return rc;
    std::vector<int> kept;
    for (int i = 0; i < k; ++i)
        if (about_means[static_cast<size_t>(i)]) kept.push_back(i);
    const size_t q = kept.size();
    std::vector<double> ci(q * q), mk(q), beta(q, 0.0);
    for (size_t r = 0; r < q; ++r) {
        mk[r] = means[kept[r]];
        for (size_t t = 0; t < q; ++t) ci[r * q + t] = at(kept[r], kept[t]);
    }
    if (cy)
        for (size_t r = 0; r < q; ++r) {
            NumLongSum s;
            for (size_t t = 0; t < q; ++t) s.add(ci[r * q + t] * cy[kept[t]]);
            beta[r] = s.total();
        }
    // The carrier as the constant and the others: x = d 1 + X_K a.
    double d = 0;
    std::vector<double> ax(q, 0.0);
    if (x >= 0) {
        NumLongSum dj;
        dj.add(means[x]);
        for (size_t r = 0; r < q; ++r) {
            NumLongSum s;
            for (size_t t = 0; t < q; ++t) s.add(ci[r * q + t] * c0[kept[t] * kk + x]);
            ax[r] = s.total();
            // A part of the column's spread at the level of rounding is
            // none: far from zero, its column would carry that rounding
            // into the constant's combination.
            ax[r] = num_carrier_share(ax[r], c0[kept[r] * kk + kept[r]], c0[x * kk + x]);
            dj.add(-mk[r] * ax[r]);
        }
        d = dj.total();
    }
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) at(i, j) = 0.0;
    if (coef)
        for (int i = 0; i < k; ++i) coef[i] = 0.0;
    if (cons) {
        // 1 = (x - X_K a) / d about zero.
        for (int i = 0; i < k; ++i) cons[i] = 0.0;
        if (x >= 0) {
            cons[x] = 1 / d;
            for (size_t r = 0; r < q; ++r) cons[kept[r]] = -ax[r] / d;
            std::vector<double> rms(kk);
            for (int i = 0; i < k; ++i) rms[i] = std::sqrt((c0[i * kk + i] + n * means[i] * means[i]) / n);
            num_constant_trim(cons, k, rms.data());
        }
    }
    if (x < 0) {
        // The constant is not in the columns' space: every column is judged
        // again on its sums about zero (the centre's terms added back), each
        // against its own size there, as a fit with a constant judges its
        // columns about their means. Those sums are as well conditioned as
        // the columns themselves, and are swept as they stand.
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) at(i, j) = c0[i * kk + j] + n * means[i] * means[j];
        if (int rc = num_require_finite(a + first * ms + first, k, k, static_cast<int>(ms))) return rc;
        zero_set_aside(a, first, k, rank.kept);
        if (int rc = num_sweep_inv_kept(a, first, last)) return rc;
        if (coef)
            for (int i = 0; i < k; ++i) {
                if (at(i, i) == 0.0) continue;
                NumLongSum s;
                for (int j = 0; j < k; ++j)
                    if (at(j, j) != 0.0) s.add(at(i, j) * (cy[j] + n * means[j] * my));
                coef[i] = s.total();
            }
        return 0;
    }
    // h = g diag(1/n, C_K^-1); H's row of r is (0, C_K^-1 row r) - a_r h.
    std::vector<double> h(q + 1), hrow(q + 1);
    h[0] = 1 / (n * d);
    for (size_t t = 0; t < q; ++t) {
        NumLongSum s;
        for (size_t r = 0; r < q; ++r) s.add(-mk[r] / d * ci[r * q + t]);
        h[t + 1] = s.total();
    }
    auto dot_g = [&](const std::vector<double>& v) {
        NumLongSum s;
        s.add(v[0] / d);
        for (size_t t = 0; t < q; ++t) s.add(-v[t + 1] * (mk[t] / d));
        return s.total();
    };
    // V(u, v) = H_u . R_v = H_u[v] - a_v (H_u . g); V(u, x) = H_u . g.
    auto fill = [&](int row, const std::vector<double>& hu) {
        const double hg = dot_g(hu);
        for (size_t t = 0; t < q; ++t) at(row, kept[t]) = hu[t + 1] - ax[t] * hg;
        at(row, x) = hg;
    };
    fill(x, h);
    for (size_t r = 0; r < q; ++r) {
        hrow[0] = -ax[r] * h[0];
        for (size_t t = 0; t < q; ++t) hrow[t + 1] = ci[r * q + t] - ax[r] * h[t + 1];
        fill(kept[r], hrow);
    }
    if (coef) {
        NumLongSum bx;
        bx.add(my / d);
        for (size_t r = 0; r < q; ++r) bx.add(-mk[r] / d * beta[r]);
        coef[x] = bx.total();
        for (size_t r = 0; r < q; ++r) coef[kept[r]] = beta[r] - ax[r] * coef[x];
    }
    return 0;
}
