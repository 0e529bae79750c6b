// The robust meat of a regression whose kept regressors are nearly collinear (about their means with a constant, about zero or in the fit's own terms without one), summed to twice a double's precision under any weights, and the Wald statistic and sandwich read from it.
#include "stats/reg_robust_precise.h"

#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "data/columns.h"
#include "engine/messages.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_model.h"
#include "estimation/est_regress.h"
#include "estimation/est_robust.h"
#include "matrix/num_dd.h"
#include "matrix/num_dd_wald.h"
#include "matrix/num_sweep.h"
#include "stats/reg_resid.h"

namespace {

// Adds u + ul (kx) to the pair sum hi + lo.
void add_pair(double* hi, double* lo, const double* u, const double* ul, size_t kx) {
    for (size_t j = 0; j < kx; ++j) {
        num_dd_add_product(&hi[j], &lo[j], u[j], 1.0);
        lo[j] += ul[j];
    }
}

// Adds c (u + ul)(u + ul)' to the kx x kx pair: element (j, l) takes
// u_l (c u_j + 2 c ul_j), whose two triangles' mean is each term whole.
// cu holds c u rounded; c is 1 but for a frequency-weighted observation,
// whose score carries its count once where the meat wants it once.
void add_outer(double* hi, double* lo, const double* u, const double* ul, double c, std::vector<double>* cu,
               std::vector<double>* ul2, size_t kx) {
    if (c == 1.0) {
        for (size_t j = 0; j < kx; ++j) (*ul2)[j] = 2 * ul[j];
        num_dd_add_outer(hi, lo, u, u, ul2->data(), static_cast<int>(kx));
        return;
    }
    for (size_t j = 0; j < kx; ++j) {
        (*cu)[j] = c * u[j];
        (*ul2)[j] = num_dd_product_error(c, u[j], (*cu)[j]) + 2 * c * ul[j];
    }
    num_dd_add_outer(hi, lo, u, cu->data(), ul2->data(), static_cast<int>(kx));
}

// Each element of the n x n pair becomes the mean of its two triangles'
// sums, times f.
void symmetric_times(std::vector<double>* hi_v, std::vector<double>* lo_v, size_t n, double f) {
    std::vector<double>& m_hi = *hi_v;
    std::vector<double>& m_lo = *lo_v;
    for (size_t j = 0; j < n; ++j)
        for (size_t l = 0; l <= j; ++l) {
            double hi = m_hi[j * n + l], lo = m_lo[j * n + l];
            if (l != j) {
                num_dd_add_product(&hi, &lo, m_hi[l * n + j], 1.0);
                lo += m_lo[l * n + j];
                hi *= 0.5;
                lo *= 0.5;
            }
            double s = 0, e = 0;
            num_dd_add_product(&s, &e, hi, f);
            e += lo * f;
            m_hi[j * n + l] = m_hi[l * n + j] = s + e;
            m_lo[j * n + l] = m_lo[l * n + j] = e - ((s + e) - s);
        }
}


// The kx columns less their centres (centre plus offset, the offset a
// correction below the centre's last place) over the fit's sample: the
// robust meat (each observation's or cluster's score times the columns,
// outer products summed as a pair, over the count under frequency weights)
// times factor into meat_*, and, with sums_hi given, the weighted
// cross-products of the same columns into sums_*. Both k x k, row-major,
// each element the two triangles' mean. 0 or the Break code.
int centred_pairs(const EstFit& est, const RobustRequest& r, int kx, const std::vector<double>& centre,
                  const std::vector<double>& offset, std::vector<double>* meat_hi, std::vector<double>* meat_lo,
                  std::vector<double>* sums_hi, std::vector<double>* sums_lo) {
    const auto n = static_cast<size_t>(kx);
    std::vector<double>& m_hi = *meat_hi;
    std::vector<double>& m_lo = *meat_lo;
    m_hi.assign(n * n, 0.0);
    m_lo.assign(n * n, 0.0);
    if (sums_hi) {
        sums_hi->assign(n * n, 0.0);
        sums_lo->assign(n * n, 0.0);
    }
    std::vector<double> z(n), zl(n), u(n), ul(n), ul2(n), cu(n), score(REG_BLOCK), group(REG_BLOCK);
    // Weighted scores carry the weight (the count once for frequency
    // weights): the meat is their outer product, over the count.
    const bool counts = est.model.weight_given && est.model.weight_kind() == WGT_FWEIGHT;
    const int cluster = r.options.cluster_var;
    std::unordered_map<double, size_t> index;
    std::vector<double> g_hi, g_lo;   // each cluster's sum of scores, kx at a time
    const std::vector<double> none(n + 1, 0.0);
    const int rc = reg_resid_pass(est, none.data(), kx + 1, true, true, [&](const RegResidBlock& blk) {
        dat_read_column(blk.run, r.options.score_var, score.data());
        if (cluster) dat_read_column(blk.run, cluster, group.data());
        for (int t = 0; t < blk.run.count; ++t) {
            if (!blk.in[t]) continue;
            const double s = score[static_cast<size_t>(t)];
            for (size_t j = 0; j < n; ++j) {
                // The column less its centre as a pair: the difference
                // and its rounding, less the centre's offset (at 1e10
                // some 1e-6, far above the difference's last place), the
                // pair made whole again so its low part is below the high
                // part's last place.
                const double x = blk.x[j * REG_BLOCK + static_cast<size_t>(t)];
                const double d = x - centre[j], bb = d - x;
                const double dl = ((x - (d - bb)) + (-centre[j] - bb)) - offset[j];
                z[j] = d + dl;
                const double zb = z[j] - d;
                zl[j] = (d - (z[j] - zb)) + (dl - zb);
                u[j] = s * z[j];
                ul[j] = std::fma(s, z[j], -u[j]) + s * zl[j];
            }
            const double w = blk.w[static_cast<size_t>(t)];
            if (sums_hi) add_outer(sums_hi->data(), sums_lo->data(), z.data(), zl.data(), w, &cu, &ul2, n);
            if (!cluster) {
                add_outer(m_hi.data(), m_lo.data(), u.data(), ul.data(), counts ? 1.0 / w : 1.0, &cu, &ul2, n);
                continue;
            }
            auto [it, fresh] = index.try_emplace(group[static_cast<size_t>(t)], index.size());
            if (fresh) {
                g_hi.resize(g_hi.size() + n, 0.0);
                g_lo.resize(g_lo.size() + n, 0.0);
            }
            add_pair(&g_hi[it->second * n], &g_lo[it->second * n], u.data(), ul.data(), n);
        }
    });
    if (rc) return rc;
    for (size_t g = 0; g < index.size(); ++g) {
        for (size_t j = 0; j < n; ++j) {
            const double h = g_hi[g * n + j] + g_lo[g * n + j];
            ul[j] = g_lo[g * n + j] - (h - g_hi[g * n + j]);
            u[j] = h;
        }
        add_outer(m_hi.data(), m_lo.data(), u.data(), ul.data(), 1.0, &cu, &ul2, n);
    }
    symmetric_times(&m_hi, &m_lo, n, r.factor);
    if (sums_hi) symmetric_times(sums_hi, sums_lo, n, 1.0);
    return 0;
}

}  // namespace

int reg_robust_precise_meat(const EstFit& est, const RobustRequest& r, int kx, bool has_constant) {
    if (r.zero_scale || !(r.factor > 0) || !r.options.score_var) return 0;
    std::vector<double> m_hi, m_lo, s_hi, s_lo;
    if (est_regress_sums(kx, &s_hi, &s_lo)) {
        // About the true means, or about zero without a constant, where
        // the fit's own sums are.
        const std::vector<double> mean = has_constant ? est_regress_means(kx) : std::vector<double>(static_cast<size_t>(kx), 0.0),
                                  offset = has_constant ? est_regress_mean_offsets(kx) : mean;
        if (static_cast<int>(mean.size()) != kx || static_cast<int>(offset.size()) != kx) return 0;
        if (int rc = centred_pairs(est, r, kx, mean, offset, &m_hi, &m_lo, nullptr, nullptr)) return rc;
        return est_regress_store_pair(EST_REGRESS_MEAT, kx, m_hi.data(), m_lo.data()) ? 0 : ERR_HEAP_FULL;
    }
    // Without a constant where the columns make it up and are nearly
    // collinear about their means: in the fit's own terms, the columns
    // about their shifts, with the sums there summed in the same pass.
    RegressLeverage own;
    FitUnits units;
    if (has_constant || !est_regress_own_leverage(kx, &own) || !est_fit_units_load(kx, nullptr, 0, &units) ||
        units.k != kx || units.absorb.empty() || units.b.size() != static_cast<size_t>(kx))
        return 0;
    std::vector<double> shift(static_cast<size_t>(kx), 0.0);
    for (size_t j = 0; j < shift.size(); ++j)
        if (units.intercept[j] >= 0) shift[j] = units.shift[j];
    const std::vector<double> zero(shift.size(), 0.0);
    if (int rc = centred_pairs(est, r, kx, shift, zero, &m_hi, &m_lo, &s_hi, &s_lo)) return rc;
    return est_regress_store_pair(EST_REGRESS_UNITS_SUMS, kx, s_hi.data(), s_lo.data()) &&
                   est_regress_store_pair(EST_REGRESS_UNITS_MEAT, kx, m_hi.data(), m_lo.data())
               ? 0
               : ERR_HEAP_FULL;
}

bool reg_robust_precise_chi2(const double* b, const double* v, int ms, int kx, int* df, double* chi2) {
    std::vector<double> a_hi, a_lo, m_hi, m_lo;
    FitUnits units;
    if (!est_regress_meat(kx, &a_hi, &a_lo, &m_hi, &m_lo)) {
        // In the fit's own terms: the test that every coefficient is zero
        // is the same there, on the coefficients it kept.
        if (!est_regress_units_meat(kx, &a_hi, &a_lo, &m_hi, &m_lo) || !est_fit_units_load(kx, nullptr, 0, &units) ||
            units.b.size() != static_cast<size_t>(kx))
            return false;
        b = units.b.data();
    }
    std::vector<size_t> kept;
    const auto n = static_cast<size_t>(kx);
    for (size_t j = 0; j < n; ++j)
        if (v[j * static_cast<size_t>(ms) + j] > 0) kept.push_back(j);
    const size_t m = kept.size();
    if (m == 0) return false;
    std::vector<double> sh(m * m), sl(m * m), mh(m * m), ml(m * m), rows(m * m, 0.0), d(m);
    for (size_t i = 0; i < m; ++i) {
        d[i] = b[kept[i]];
        rows[i * m + i] = 1.0;
        for (size_t j = 0; j < m; ++j) {
            const size_t at = kept[i] * n + kept[j];
            sh[i * m + j] = a_hi[at];
            sl[i * m + j] = a_lo[at];
            mh[i * m + j] = m_hi[at];
            ml[i * m + j] = m_lo[at];
        }
    }
    const int mm = static_cast<int>(m);
    if (!num_dd_sandwich_wald_form(sh.data(), sl.data(), mh.data(), ml.data(), mm, rows.data(), mm, d.data(), chi2))
        return false;
    *df = mm;
    return true;
}

int reg_robust_units_variance(double* v, int ms, int k) {
    std::vector<double> s_hi, s_lo, m_hi, m_lo;
    FitUnits u;
    if (!est_regress_units_meat(k, &s_hi, &s_lo, &m_hi, &m_lo) || !est_fit_units_load(k, nullptr, 0, &u) ||
        u.k != k || u.absorb.empty())
        return 0;
    const auto K = static_cast<size_t>(k), S = static_cast<size_t>(ms);
    std::vector<size_t> kept;
    for (size_t j = 0; j < K; ++j)
        if (v[j * S + j] > 0) kept.push_back(j);
    const size_t m = kept.size();
    if (m == 0) return 0;
    // The inverse of the kept cross-products as a pair, from a sweep of
    // their high parts refined on the pair.
    std::vector<double> a(m * m), a_lo(m * m), x(S * S, 0.0), xi(m * m), xi_lo(m * m), mh(m * m), ml(m * m);
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j < m; ++j) {
            a[i * m + j] = x[i * S + j] = s_hi[kept[i] * K + kept[j]];
            a_lo[i * m + j] = s_lo[kept[i] * K + kept[j]];
            mh[i * m + j] = m_hi[kept[i] * K + kept[j]];
            ml[i * m + j] = m_lo[kept[i] * K + kept[j]];
        }
    if (num_sweep_inv_kept(x.data(), 0, static_cast<int>(m) - 1) != 0) return 0;
    for (size_t i = 0; i < m; ++i) {
        if (x[i * S + i] == 0.0) return 0;
        for (size_t j = 0; j < m; ++j) xi[i * m + j] = i <= j ? x[i * S + j] : x[j * S + i];
    }
    num_dd_refine_inverse(a.data(), a_lo.data(), static_cast<int>(m), xi.data(), xi_lo.data());
    // V~ = X M X on the pairs: first X M, then (X M) X.
    std::vector<double> p_hi(m * m), p_lo(m * m), t_hi(m * m), t_lo(m * m);
    const auto product = [m](const std::vector<double>& l_hi, const std::vector<double>& l_lo,
                             const std::vector<double>& r_hi, const std::vector<double>& r_lo, std::vector<double>* o_hi,
                             std::vector<double>* o_lo) {
        for (size_t i = 0; i < m; ++i)
            for (size_t j = 0; j < m; ++j) {
                double hi = 0, lo = 0;
                for (size_t l = 0; l < m; ++l) {
                    num_dd_add_product(&hi, &lo, l_hi[i * m + l], r_hi[l * m + j]);
                    lo += l_hi[i * m + l] * r_lo[l * m + j] + l_lo[i * m + l] * r_hi[l * m + j];
                }
                (*o_hi)[i * m + j] = hi + lo;
                (*o_lo)[i * m + j] = lo - ((hi + lo) - hi);
            }
    };
    product(xi, xi_lo, mh, ml, &p_hi, &p_lo);
    product(p_hi, p_lo, xi, xi_lo, &t_hi, &t_lo);
    // Back to the data's terms, V = T V~ T' with T = I - absorb shift':
    // V_ij = V~_ij - a_i (s'V~)_j - (V~ s)_i a_j + a_i a_j s'V~s, each
    // sum kept as a pair, the shifts' size cancelling there.
    std::vector<double> sh(m), ab(m), c_hi(m, 0.0), c_lo(m, 0.0);
    for (size_t i = 0; i < m; ++i) {
        const size_t p = kept[i];
        sh[i] = u.intercept[p] >= 0 ? u.shift[p] : 0.0;
        ab[i] = u.absorb[p];
    }
    double q_hi = 0, q_lo = 0;
    for (size_t j = 0; j < m; ++j) {
        for (size_t i = 0; i < m; ++i) {
            num_dd_add_product(&c_hi[j], &c_lo[j], sh[i], t_hi[i * m + j]);
            c_lo[j] += sh[i] * t_lo[i * m + j];
        }
        num_dd_add_product(&q_hi, &q_lo, c_hi[j], sh[j]);
        q_lo += c_lo[j] * sh[j];
    }
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j < m; ++j) {
            double hi = t_hi[i * m + j], lo = t_lo[i * m + j];
            num_dd_add_product(&hi, &lo, -ab[i], c_hi[j]);
            lo -= ab[i] * c_lo[j];
            num_dd_add_product(&hi, &lo, -ab[j], c_hi[i]);
            lo -= ab[j] * c_lo[i];
            // a_i a_j s'V~s taken whole: s'V~s carries the shifts times
            // the variance of slopes near the span, far above an element
            // it cancels down to, and its double's rounding would stay.
            const double aa = ab[i] * ab[j], aa_lo = num_dd_product_error(ab[i], ab[j], aa);
            num_dd_add_product(&hi, &lo, aa, q_hi);
            lo += aa * q_lo + aa_lo * q_hi;
            v[kept[i] * S + kept[j]] = hi + lo;
        }
    // The kept terms' variance is the precise one too.
    u.V.assign(K * K, 0.0);
    u.V_lo.clear();
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j < m; ++j) u.V[kept[i] * K + kept[j]] = t_hi[i * m + j] + t_lo[i * m + j];
    return est_fit_units_store(u);
}
