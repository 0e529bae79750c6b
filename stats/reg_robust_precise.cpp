// The robust meat of a regression with a constant whose kept regressors are nearly collinear, summed about their means to twice a double's precision, and the Wald statistic of the slopes read from it.
#include "stats/reg_robust_precise.h"

#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "data/columns.h"
#include "engine/messages.h"
#include "estimation/est_model.h"
#include "estimation/est_regress.h"
#include "estimation/est_robust.h"
#include "matrix/num_dd.h"
#include "matrix/num_dd_wald.h"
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

}  // namespace

int reg_robust_precise_meat(const EstFit& est, const RobustRequest& r, int kx, bool has_constant) {
    std::vector<double> a_hi, a_lo;
    if (r.zero_scale || !(r.factor > 0) || !r.options.score_var ||
        !est_regress_sums(kx, &a_hi, &a_lo))
        return 0;
    // Without a constant the sums are about zero, and so is the meat.
    const std::vector<double> mean = has_constant ? est_regress_means(kx) : std::vector<double>(kx, 0.0),
                              offset = has_constant ? est_regress_mean_offsets(kx) : std::vector<double>(kx, 0.0);
    if (static_cast<int>(mean.size()) != kx || static_cast<int>(offset.size()) != kx) return 0;
    const auto n = static_cast<size_t>(kx);
    std::vector<double> m_hi(n * n, 0.0), m_lo(n * n, 0.0), u(n), ul(n), ul2(n), cu(n), score(REG_BLOCK),
        group(REG_BLOCK);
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
                // The regressor less its true mean as a pair: the
                // difference from the stored mean and its rounding, less
                // the mean's offset (at 1e10 some 1e-6, far above the
                // difference's last place), the pair made whole again so
                // its low part is below the high part's last place.
                const double x = blk.x[j * REG_BLOCK + static_cast<size_t>(t)];
                const double d = x - mean[j], bb = d - x;
                const double dl = ((x - (d - bb)) + (-mean[j] - bb)) - offset[j];
                const double z = d + dl, zb = z - d;
                const double zl = (d - (z - zb)) + (dl - zb);
                u[j] = s * z;
                ul[j] = std::fma(s, z, -u[j]) + s * zl;
            }
            if (!cluster) {
                const double c = counts ? 1.0 / blk.w[static_cast<size_t>(t)] : 1.0;
                add_outer(m_hi.data(), m_lo.data(), u.data(), ul.data(), c, &cu, &ul2, n);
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
    // The two triangles' mean, times the factor.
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
            num_dd_add_product(&s, &e, hi, r.factor);
            e += lo * r.factor;
            m_hi[j * n + l] = m_hi[l * n + j] = s + e;
            m_lo[j * n + l] = m_lo[l * n + j] = e - ((s + e) - s);
        }
    return est_regress_store_pair(EST_REGRESS_MEAT, kx, m_hi.data(), m_lo.data()) ? 0 : ERR_HEAP_FULL;
}

bool reg_robust_precise_chi2(const double* b, const double* v, int ms, int kx, int* df, double* chi2) {
    std::vector<double> a_hi, a_lo, m_hi, m_lo;
    if (!est_regress_meat(kx, &a_hi, &a_lo, &m_hi, &m_lo)) return false;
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
