// A least-squares fit with a constant whose kept regressors are nearly collinear: sums about the means held to twice a double's precision, and the inverse, slopes and residual sum of squares taken from them.
#include "stats/reg_precise.h"

#include <cstddef>
#include <vector>

#include "matrix/num_dd.h"
#include "stats/reg_resid.h"

namespace {

// Refinement steps of the slopes: the first takes them from the pair's
// product, off by the sums' rounding, the second to the unit roundoff.
constexpr int SLOPE_STEPS = 2;

}  // namespace

bool reg_precise_needed(const std::vector<double>& diag, const double* m, int ms, int first, int kx) {
    for (int j = 0; j < kx; ++j) {
        const double v = m[static_cast<size_t>(first + j) * ms + first + j];
        if (diag[static_cast<size_t>(j)] * v > NUM_DD_PRECISE_ABOVE) return true;
    }
    return false;
}

int reg_precise_sums(const EstFit& est, int kx, double n, const double* sums, RegPrecise* f) {
    const int K = kx + 1;
    const auto kk = static_cast<size_t>(K) * K;
    f->kx = kx;
    f->n = n;
    f->centre.assign(static_cast<size_t>(K), 0.0);
    for (int j = 0; j < K; ++j) f->centre[static_cast<size_t>(j)] = sums[j] / n;
    f->s_hi.assign(kk, 0.0);
    f->s_lo.assign(kk, 0.0);
    std::vector<double> t_hi(static_cast<size_t>(K), 0.0), t_lo(static_cast<size_t>(K), 0.0);
    std::vector<double> z(static_cast<size_t>(K)), wz(static_cast<size_t>(K)), ez(static_cast<size_t>(K)),
        zeros(static_cast<size_t>(K), 0.0), none(static_cast<size_t>(K), 0.0);
    double w_hi = 0, w_lo = 0;
    const double* c = f->centre.data();
    const int rc = reg_resid_pass(est, none.data(), kx, false, true, [&](const RegResidBlock& blk) {
        for (int t = 0; t < blk.run.count; ++t) {
            if (!blk.in[t]) continue;
            const double w = blk.w[t];
            z[0] = blk.y[t] - c[0];
            for (int j = 0; j < kx; ++j) z[static_cast<size_t>(j) + 1] = blk.x[static_cast<size_t>(j) * REG_BLOCK + t] - c[j + 1];
            num_dd_add_product(&w_hi, &w_lo, w, 1.0);
            for (int j = 0; j < K; ++j) num_dd_add_product(&t_hi[static_cast<size_t>(j)], &t_lo[static_cast<size_t>(j)], w, z[static_cast<size_t>(j)]);
            if (w == 1.0) {
                num_dd_add_outer(f->s_hi.data(), f->s_lo.data(), z.data(), z.data(), zeros.data(), K);
                continue;
            }
            for (int j = 0; j < K; ++j) {
                wz[static_cast<size_t>(j)] = w * z[static_cast<size_t>(j)];
                ez[static_cast<size_t>(j)] = num_dd_product_error(w, z[static_cast<size_t>(j)], wz[static_cast<size_t>(j)]);
            }
            num_dd_add_outer(f->s_hi.data(), f->s_lo.data(), z.data(), wz.data(), ez.data(), K);
        }
    });
    if (rc) return rc;
    const double W = w_hi + w_lo;
    f->offset.assign(static_cast<size_t>(K), 0.0);
    for (int j = 0; j < K; ++j) f->offset[static_cast<size_t>(j)] = (t_hi[static_cast<size_t>(j)] + t_lo[static_cast<size_t>(j)]) / W;
    // About the true means: less t t' / W, t = W offset. With aweights the
    // fit's weights sum to n: the sums scale by n / W.
    const double scale = n / W;
    for (int j = 0; j < K; ++j)
        for (int l = 0; l <= j; ++l) {
            const size_t jl = static_cast<size_t>(j) * K + l;
            double hi = f->s_hi[jl], lo = f->s_lo[jl];
            num_dd_add_product(&hi, &lo, -t_hi[static_cast<size_t>(j)], f->offset[static_cast<size_t>(l)]);
            lo -= t_lo[static_cast<size_t>(j)] * f->offset[static_cast<size_t>(l)];
            if (scale != 1.0) {
                double s = 0, e = 0;
                num_dd_add_product(&s, &e, hi, scale);
                e += lo * scale;
                hi = s + e;
                lo = e - (hi - s);
            }
            const size_t lj = static_cast<size_t>(l) * K + j;
            f->s_hi[jl] = f->s_hi[lj] = hi;
            f->s_lo[jl] = f->s_lo[lj] = lo;
        }
    return 0;
}

void reg_precise_solve(RegPrecise* f, const double* m, int ms, int first) {
    const int kx = f->kx, K = kx + 1;
    const auto nx = static_cast<size_t>(kx);
    auto s_at = [&](const std::vector<double>& s, int i, int j) { return s[static_cast<size_t>(i) * K + j]; };
    std::vector<double> b_hi(nx * nx), b_lo(nx * nx);
    f->inv.assign(nx * nx, 0.0);
    for (int i = 0; i < kx; ++i)
        for (int j = 0; j < kx; ++j) {
            b_hi[static_cast<size_t>(i) * nx + j] = s_at(f->s_hi, i + 1, j + 1);
            b_lo[static_cast<size_t>(i) * nx + j] = s_at(f->s_lo, i + 1, j + 1);
            f->inv[static_cast<size_t>(i) * nx + j] = m[static_cast<size_t>(first + i) * ms + first + j];
        }
    f->inv_lo.assign(nx * nx, 0.0);
    num_dd_refine_inverse(b_hi.data(), b_lo.data(), kx, f->inv.data(), f->inv_lo.data());
    // What the slopes leave of X'y, to twice a double's precision.
    std::vector<double> r(nx, 0.0);
    f->beta.assign(nx, 0.0);
    auto residual = [&] {
        for (int i = 0; i < kx; ++i) {
            double s = s_at(f->s_hi, i + 1, 0), e = s_at(f->s_lo, i + 1, 0);
            for (int j = 0; j < kx; ++j) {
                num_dd_add_product(&s, &e, -s_at(f->s_hi, i + 1, j + 1), f->beta[static_cast<size_t>(j)]);
                e -= s_at(f->s_lo, i + 1, j + 1) * f->beta[static_cast<size_t>(j)];
            }
            r[static_cast<size_t>(i)] = s + e;
        }
    };
    for (int pass = 0; pass <= SLOPE_STEPS; ++pass) {
        residual();
        for (size_t i = 0; i < nx; ++i) {
            if (f->inv[i * nx + i] == 0.0) continue;
            double s = f->beta[i], e = 0;
            for (size_t j = 0; j < nx; ++j) {
                num_dd_add_product(&s, &e, f->inv[i * nx + j], r[j]);
                e += f->inv_lo[i * nx + j] * r[j];
            }
            f->beta[i] = s + e;
        }
    }
    residual();
    // rss = y'y - b'X'y - b'r, each product to twice a double's precision.
    double s = s_at(f->s_hi, 0, 0), e = s_at(f->s_lo, 0, 0);
    double a = f->offset[0], ae = 0;
    for (int j = 0; j < kx; ++j) {
        const double bj = f->beta[static_cast<size_t>(j)];
        num_dd_add_product(&s, &e, -bj, s_at(f->s_hi, j + 1, 0));
        e -= bj * (s_at(f->s_lo, j + 1, 0) + r[static_cast<size_t>(j)]);
        num_dd_add_product(&a, &ae, -bj, f->offset[static_cast<size_t>(j) + 1]);
    }
    f->rss = s + e;
    f->cons_c = a + ae;
}

void reg_precise_constant_row(const RegPrecise& f, double* m, int ms, int first, int c) {
    const int kx = f.kx;
    const auto nx = static_cast<size_t>(kx);
    std::vector<double> v_hi(nx), v_lo(nx);
    // -V xbar, xbar = centre + offset (kept apart: their sum would round).
    for (size_t j = 0; j < nx; ++j) {
        double s = 0, e = 0;
        for (size_t l = 0; l < nx; ++l) {
            const double cl = f.centre[l + 1], ol = f.offset[l + 1];
            num_dd_add_product(&s, &e, -f.inv[j * nx + l], cl);
            e -= f.inv[j * nx + l] * ol + f.inv_lo[j * nx + l] * cl;
        }
        v_hi[j] = s + e;
        v_lo[j] = e - (v_hi[j] - s);
    }
    // 1/n + xbar' V xbar = 1/n - xbar' (-V xbar).
    double s = 1.0 / f.n, e = 0;
    for (size_t j = 0; j < nx; ++j) {
        const double cj = f.centre[j + 1], oj = f.offset[j + 1];
        num_dd_add_product(&s, &e, -cj, v_hi[j]);
        e -= cj * v_lo[j] + oj * v_hi[j];
    }
    for (size_t j = 0; j < nx; ++j) {
        const size_t i = static_cast<size_t>(first) + j;
        m[i * ms + c] = m[static_cast<size_t>(c) * ms + i] = v_hi[j];
    }
    m[static_cast<size_t>(c) * ms + c] = s + e;
}
