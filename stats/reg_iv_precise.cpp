// Two-stage least squares whose instruments or projections are nearly collinear: the sums held to twice a double's precision, the first stage, the projections' cross-products, and the second stage's inverse and coefficients refined on them.
#include "stats/reg_iv_precise.h"

#include <cstddef>
#include <vector>

#include "matrix/num_dd.h"

int reg_iv_precise_first(const EstFit& est, int count, int kr, int inst0, double n, const double* sums,
                         const double* zinv, int zld, IvPrecise* p) {
    const int kx = count - 1, K = count;
    const auto nx = static_cast<size_t>(kx), nr = static_cast<size_t>(kr);
    p->kr = kr;
    p->inst0 = inst0;
    RegPrecise& f = p->f;
    if (int rc = reg_precise_sums(est, kx, n, sums, &f)) return rc;
    // The plain inverse on the instruments' positions, 0 on the endogenous
    // regressors': refined there, the coefficients below are each column's
    // on the instruments alone.
    std::vector<double> seed(nx * nx, 0.0);
    for (int i = inst0; i < kx; ++i)
        for (int j = inst0; j < kx; ++j)
            seed[static_cast<size_t>(i) * nx + j] = zinv[static_cast<size_t>(i - inst0) * zld + (j - inst0)];
    reg_precise_solve(&f, seed.data(), kx, 0);
    // Each regressor on the instruments: g + g_lo, and A g = B less what
    // the coefficients leave (left), to twice a double's precision.
    p->g.assign(nr * nx, 0.0);
    p->g_lo.assign(nr * nx, 0.0);
    std::vector<std::vector<double>> left(nr);
    for (int r = 0; r < kr; ++r) {
        std::vector<double> coef;
        reg_precise_coefficients(f, r + 1, &coef, &left[static_cast<size_t>(r)]);
        for (size_t i = 0; i < nx; ++i) {
            p->g[static_cast<size_t>(r) * nx + i] = coef[i];
            double lo = 0;
            for (size_t j = 0; j < nx; ++j) lo += f.inv[i * nx + j] * left[static_cast<size_t>(r)][j];
            p->g_lo[static_cast<size_t>(r) * nx + i] = lo;
        }
    }
    // S(r, q) = g_r' A g_q with g the pair: A g_lo is what g leaves of B
    // (left), so S = (g_r + g_lo_r)' B_q to the pair's precision; both
    // triangles' mean.
    auto s_at = [&](const std::vector<double>& s, int i, int j) { return s[static_cast<size_t>(i) * K + j]; };
    std::vector<double> raw_hi(nr * nr), raw_lo(nr * nr);
    for (int r = 0; r < kr; ++r)
        for (int q = 0; q < kr; ++q) {
            double s = 0, e = 0;
            const double* gr = &p->g[static_cast<size_t>(r) * nx];
            const double* gl = &p->g_lo[static_cast<size_t>(r) * nx];
            for (int i = inst0; i < kx; ++i) {
                if (gr[i] == 0.0 && gl[i] == 0.0) continue;
                num_dd_add_product(&s, &e, gr[i], s_at(f.s_hi, i + 1, q + 1));
                e += gr[i] * s_at(f.s_lo, i + 1, q + 1) + gl[i] * s_at(f.s_hi, i + 1, q + 1);
            }
            raw_hi[static_cast<size_t>(r) * nr + q] = s;
            raw_lo[static_cast<size_t>(r) * nr + q] = e;
        }
    p->s_hi.assign(nr * nr, 0.0);
    p->s_lo.assign(nr * nr, 0.0);
    for (size_t r = 0; r < nr; ++r)
        for (size_t q = 0; q < nr; ++q) {
            double s = raw_hi[r * nr + q], e = raw_lo[r * nr + q];
            num_dd_add_product(&s, &e, raw_hi[q * nr + r], 1.0);
            e += raw_lo[q * nr + r];
            const double sum = s + e;
            p->s_hi[r * nr + q] = 0.5 * sum;
            p->s_lo[r * nr + q] = 0.5 * (e - (sum - s));
        }
    return 0;
}

void reg_iv_precise_second(IvPrecise* p, const double* m, const double* winv, int wld, int first) {
    const int kr = p->kr, K = kr + 1;
    const RegPrecise& f = p->f;
    const int kx = f.kx;
    const auto nr = static_cast<size_t>(kr), nx = static_cast<size_t>(kx), KK = static_cast<size_t>(K);
    RegPrecise& h = p->h;
    h = RegPrecise{};
    h.kx = kr;
    h.n = f.n;
    h.centre.assign(KK, 0.0);
    h.offset.assign(KK, 0.0);
    h.s_hi.assign(KK * KK, 0.0);
    h.s_lo.assign(KK * KK, 0.0);
    const double ybar = f.centre[0] + f.offset[0];
    for (int r = 0; r < kr; ++r) {
        // c_r = g_r' Z'y + n m_r ybar.
        double cs = 0, ce = 0;
        for (int i = p->inst0; i < kx; ++i) {
            const double gi = p->g[static_cast<size_t>(r) * nx + i], gl = p->g_lo[static_cast<size_t>(r) * nx + i];
            const size_t at = static_cast<size_t>(i + 1) * (nx + 1);
            num_dd_add_product(&cs, &ce, gi, f.s_hi[at]);
            ce += gi * f.s_lo[at] + gl * f.s_hi[at];
        }
        const double mr = m ? m[r] : 0.0;
        if (mr != 0.0) {
            const double nm = f.n * mr;
            num_dd_add_product(&cs, &ce, nm, ybar);
            ce += num_dd_product_error(f.n, mr, nm) * ybar;
        }
        const double c = cs + ce;
        h.s_hi[static_cast<size_t>(r + 1)] = h.s_hi[static_cast<size_t>(r + 1) * KK] = c;
        h.s_lo[static_cast<size_t>(r + 1)] = h.s_lo[static_cast<size_t>(r + 1) * KK] = ce - (c - cs);
        for (int q = 0; q < kr; ++q) {
            double s2 = p->s_hi[static_cast<size_t>(r) * nr + q], e2 = p->s_lo[static_cast<size_t>(r) * nr + q];
            const double mq = m ? m[q] : 0.0;
            if (mr != 0.0 && mq != 0.0) {
                const double nm = f.n * mr;
                num_dd_add_product(&s2, &e2, nm, mq);
                e2 += num_dd_product_error(f.n, mr, nm) * mq;
            }
            const double hi = s2 + e2;
            h.s_hi[static_cast<size_t>(r + 1) * KK + q + 1] = hi;
            h.s_lo[static_cast<size_t>(r + 1) * KK + q + 1] = e2 - (hi - s2);
        }
    }
    reg_precise_solve(&h, winv, wld, first);
}

double reg_iv_precise_slopes_wald(const IvPrecise& p, const double* b) {
    const auto nr = static_cast<size_t>(p.kr);
    double s = 0, e = 0;
    for (size_t r = 0; r < nr; ++r)
        for (size_t q = 0; q < nr; ++q) {
            const double bb = b[r] * b[q];
            num_dd_add_product(&s, &e, bb, p.s_hi[r * nr + q]);
            e += num_dd_product_error(b[r], b[q], bb) * p.s_hi[r * nr + q] + bb * p.s_lo[r * nr + q];
        }
    return s + e;
}
