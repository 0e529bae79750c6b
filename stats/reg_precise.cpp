// A least-squares fit whose kept regressors are nearly collinear (about the means with a constant, about zero without one): sums held to twice a double's precision, and the inverse, slopes and residual sum of squares taken from them.
#include "stats/reg_precise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "data/num_sums.h"
#include "matrix/num_collinear.h"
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

RegPreciseAccum::RegPreciseAccum(int kx, double n, const double* sums, RegPrecise* f) : f_(f), K_(kx + 1) {
    const auto K = static_cast<size_t>(K_);
    f->kx = kx;
    f->n = n;
    f->centre.assign(K, 0.0);
    about_means_ = sums != nullptr;
    if (sums)
        for (size_t j = 0; j < K; ++j) f->centre[j] = sums[j] / n;
    f->s_hi.assign(K * K, 0.0);
    f->s_lo.assign(K * K, 0.0);
    for (std::vector<double>* v : {&t_hi_, &t_lo_, &z_, &zl_, &zl2_, &wz_, &ez_}) v->assign(K, 0.0);
}

void RegPreciseAccum::add(const double* row, double w) {
    const size_t K = static_cast<size_t>(K_);
    const double* c = f_->centre.data();
    // Each value less its centre as a pair (z + zl exactly): the rounding
    // of the difference, of a value's size, would stand in the sums as a
    // direction of the spread that the data do not have.
    for (size_t j = 0; j < K; ++j) {
        const double x = row[j];
        const double d = x - c[j], bb = d - x;
        z_[j] = d;
        zl_[j] = (x - (d - bb)) + (-c[j] - bb);
        zl2_[j] = 2 * zl_[j];
    }
    num_dd_add_product(&w_hi_, &w_lo_, w, 1.0);
    for (size_t j = 0; j < K; ++j) {
        num_dd_add_product(&t_hi_[j], &t_lo_[j], w, z_[j]);
        t_lo_[j] += w * zl_[j];
    }
    // Element (j, l) takes z_l (z_j + 2 zl_j): the diagonal is z_j^2 to the
    // pair's precision, and the two triangles' mean each term whole.
    if (w == 1.0) {
        num_dd_add_outer(f_->s_hi.data(), f_->s_lo.data(), z_.data(), z_.data(), zl2_.data(), K_);
        return;
    }
    for (size_t j = 0; j < K; ++j) {
        wz_[j] = w * z_[j];
        ez_[j] = num_dd_product_error(w, z_[j], wz_[j]) + w * zl2_[j];
    }
    num_dd_add_outer(f_->s_hi.data(), f_->s_lo.data(), z_.data(), wz_.data(), ez_.data(), K_);
}

void RegPreciseAccum::finish() {
    RegPrecise* f = f_;
    const int K = K_;
    const double W = w_hi_ + w_lo_;
    f->offset.assign(static_cast<size_t>(K), 0.0);
    // About zero the sums stay where they are: t and the offsets are 0.
    if (!about_means_) {
        std::fill(t_hi_.begin(), t_hi_.end(), 0.0);
        std::fill(t_lo_.begin(), t_lo_.end(), 0.0);
    }
    for (int j = 0; j < K; ++j) f->offset[static_cast<size_t>(j)] = (t_hi_[static_cast<size_t>(j)] + t_lo_[static_cast<size_t>(j)]) / W;
    // About the true means: less t t' / W, t = W offset. With aweights the
    // fit's weights sum to n: the sums scale by n / W.
    const double scale = f->n / W;
    for (int j = 0; j < K; ++j)
        for (int l = 0; l <= j; ++l) {
            const size_t jl = static_cast<size_t>(j) * K + l, lj = static_cast<size_t>(l) * K + j;
            double hi = f->s_hi[jl], lo = f->s_lo[jl];
            if (l != j) {
                // The mean of the two triangles' sums.
                num_dd_add_product(&hi, &lo, f->s_hi[lj], 1.0);
                lo += f->s_lo[lj];
                hi *= 0.5;
                lo *= 0.5;
            }
            num_dd_add_product(&hi, &lo, -t_hi_[static_cast<size_t>(j)], f->offset[static_cast<size_t>(l)]);
            lo -= t_lo_[static_cast<size_t>(j)] * f->offset[static_cast<size_t>(l)];
            if (scale != 1.0) {
                double s = 0, e = 0;
                num_dd_add_product(&s, &e, hi, scale);
                e += lo * scale;
                hi = s + e;
                lo = e - (hi - s);
            }
            f->s_hi[jl] = f->s_hi[lj] = hi;
            f->s_lo[jl] = f->s_lo[lj] = lo;
        }
}

int reg_precise_sums(const EstFit& est, int kx, double n, const double* sums, RegPrecise* f) {
    RegPreciseAccum acc(kx, n, sums, f);
    std::vector<double> row(static_cast<size_t>(kx) + 1), none(static_cast<size_t>(kx) + 1, 0.0);
    const int rc = reg_resid_pass(est, none.data(), kx, false, true, [&](const RegResidBlock& blk) {
        for (int t = 0; t < blk.run.count; ++t) {
            if (!blk.in[t]) continue;
            row[0] = blk.y[t];
            for (int j = 0; j < kx; ++j) row[static_cast<size_t>(j) + 1] = blk.x[static_cast<size_t>(j) * REG_BLOCK + t];
            acc.add(row.data(), blk.w[t]);
        }
    });
    if (rc) return rc;
    acc.finish();
    return 0;
}

void reg_precise_coefficients(const RegPrecise& f, int col, std::vector<double>* coef, std::vector<double>* left) {
    const int kx = f.kx, K = kx + 1;
    const auto nx = static_cast<size_t>(kx);
    auto s_at = [&](const std::vector<double>& s, int i, int j) { return s[static_cast<size_t>(i) * K + j]; };
    // What the coefficients leave of the column's cross-products, to twice
    // a double's precision.
    std::vector<double> r(nx, 0.0);
    std::vector<double>& b = *coef;
    b.assign(nx, 0.0);
    auto residual = [&] {
        for (int i = 0; i < kx; ++i) {
            double s = s_at(f.s_hi, i + 1, col), e = s_at(f.s_lo, i + 1, col);
            for (int j = 0; j < kx; ++j) {
                num_dd_add_product(&s, &e, -s_at(f.s_hi, i + 1, j + 1), b[static_cast<size_t>(j)]);
                e -= s_at(f.s_lo, i + 1, j + 1) * b[static_cast<size_t>(j)];
            }
            r[static_cast<size_t>(i)] = s + e;
        }
    };
    for (int pass = 0; pass <= SLOPE_STEPS; ++pass) {
        residual();
        for (size_t i = 0; i < nx; ++i) {
            if (f.inv[i * nx + i] == 0.0) continue;
            double s = b[i], e = 0;
            for (size_t j = 0; j < nx; ++j) {
                num_dd_add_product(&s, &e, f.inv[i * nx + j], r[j]);
                e += f.inv_lo[i * nx + j] * r[j];
            }
            b[i] = s + e;
        }
    }
    residual();
    if (left) *left = r;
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
    std::vector<double> r;
    reg_precise_coefficients(*f, 0, &f->beta, &r);
    // The slopes' low parts: the inverse times what they leave of the
    // cross-products (summed to twice a double's precision).
    f->beta_lo.assign(nx, 0.0);
    for (size_t i = 0; i < nx; ++i)
        for (size_t j = 0; j < nx; ++j) f->beta_lo[i] += f->inv[i * nx + j] * r[j];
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

double reg_precise_intercept(const RegPrecise& f) {
    NumLongSum s;
    s.add(f.centre[0]);
    s.add(f.cons_c);
    for (size_t i = 0; i < f.beta.size(); ++i) s.add(-f.beta[i] * f.centre[i + 1]);
    return s.total();
}

void reg_precise_constant_pairs(const RegPrecise& f, std::vector<double>* v_hi, std::vector<double>* v_lo,
                                double* cc_hi, double* cc_lo) {
    const int kx = f.kx;
    const auto nx = static_cast<size_t>(kx);
    v_hi->assign(nx, 0.0);
    v_lo->assign(nx, 0.0);
    // -V xbar, xbar = centre + offset (kept apart: their sum would round).
    for (size_t j = 0; j < nx; ++j) {
        double s = 0, e = 0;
        for (size_t l = 0; l < nx; ++l) {
            const double cl = f.centre[l + 1], ol = f.offset[l + 1];
            num_dd_add_product(&s, &e, -f.inv[j * nx + l], cl);
            e -= f.inv[j * nx + l] * ol + f.inv_lo[j * nx + l] * cl;
        }
        (*v_hi)[j] = s + e;
        (*v_lo)[j] = e - ((*v_hi)[j] - s);
    }
    // 1/n + xbar' V xbar = 1/n - xbar' (-V xbar).
    double s = 1.0 / f.n, e = 0;
    for (size_t j = 0; j < nx; ++j) {
        const double cj = f.centre[j + 1], oj = f.offset[j + 1];
        num_dd_add_product(&s, &e, -cj, (*v_hi)[j]);
        e -= cj * (*v_lo)[j] + oj * (*v_hi)[j];
    }
    *cc_hi = s + e;
    *cc_lo = e - (*cc_hi - s);
}

void reg_precise_constant_row(const RegPrecise& f, double* m, int ms, int first, int c, std::vector<double>* lo) {
    std::vector<double> v_hi, v_lo;
    double cc = 0, cc_lo = 0;
    reg_precise_constant_pairs(f, &v_hi, &v_lo, &cc, &cc_lo);
    if (lo) {
        *lo = v_lo;
        lo->push_back(cc_lo);
    }
    for (size_t j = 0; j < v_hi.size(); ++j) {
        const size_t i = static_cast<size_t>(first) + j;
        m[i * ms + c] = m[static_cast<size_t>(c) * ms + i] = v_hi[j];
    }
    m[static_cast<size_t>(c) * ms + c] = cc;
}

std::vector<double> reg_precise_combination(const RegPrecise& f, int carrier) {
    const int kx = f.kx, K = kx + 1;
    const auto nx = static_cast<size_t>(kx);
    auto s_at = [&](int i, int j) { return f.s_hi[static_cast<size_t>(i) * K + j]; };
    // The carrier about the means on the others kept there: x = d 1 + X_K a.
    std::vector<double> a;
    reg_precise_coefficients(f, carrier + 1, &a);
    double d = f.centre[static_cast<size_t>(carrier) + 1], de = f.offset[static_cast<size_t>(carrier) + 1];
    for (int r = 0; r < kx; ++r) {
        auto& ar = a[static_cast<size_t>(r)];
        if (r == carrier || f.inv[static_cast<size_t>(r) * nx + r] == 0.0) {
            ar = 0.0;
            continue;
        }
        ar = num_carrier_share(ar, s_at(r + 1, r + 1), s_at(carrier + 1, carrier + 1));
        num_dd_add_product(&d, &de, -ar, f.centre[static_cast<size_t>(r) + 1]);
        de -= ar * f.offset[static_cast<size_t>(r) + 1];
    }
    d += de;
    // 1 = (x - X_K a) / d about zero.
    std::vector<double> cons(nx, 0.0), rms(nx);
    cons[static_cast<size_t>(carrier)] = 1 / d;
    for (size_t r = 0; r < nx; ++r) {
        if (static_cast<int>(r) != carrier) cons[r] = -a[r] / d;
        const double m = f.centre[r + 1] + f.offset[r + 1];
        rms[r] = std::sqrt(s_at(static_cast<int>(r) + 1, static_cast<int>(r) + 1) / f.n + m * m);
    }
    num_constant_trim(cons.data(), kx, rms.data());
    return cons;
}

void reg_precise_map_inverse(const RegPrecise& f, const std::vector<double>& cons, double* m, int ms, int first) {
    const auto nx = static_cast<size_t>(f.kx);
    std::vector<double> v_hi, v_lo;
    double cc = 0, cc_lo = 0;
    reg_precise_constant_pairs(f, &v_hi, &v_lo, &cc, &cc_lo);
    // V_b = J V J' with J = [I on the kept columns, cons]: the slopes' block
    // plus cons times the constant's row and column and cons cons' times
    // its variance, each term to twice a double's precision.
    for (size_t i = 0; i < nx; ++i)
        for (size_t j = 0; j <= i; ++j) {
            double s = f.inv[i * nx + j], e = f.inv_lo[i * nx + j];
            num_dd_add_product(&s, &e, cons[i], v_hi[j]);
            e += cons[i] * v_lo[j];
            num_dd_add_product(&s, &e, cons[j], v_hi[i]);
            e += cons[j] * v_lo[i];
            const double cij = cons[i] * cons[j];
            num_dd_add_product(&s, &e, cij, cc);
            e += std::fma(cons[i], cons[j], -cij) * cc + cij * cc_lo;
            const size_t a = static_cast<size_t>(first) + i, b = static_cast<size_t>(first) + j;
            m[a * ms + b] = m[b * ms + a] = s + e;
        }
}

namespace {

// The coefficients in those terms as rows of J over (the slopes about the
// true means, the constant there: y's true mean): a column outside the
// combination keeps its slope; a combination column j adds cons_j times the
// constant at the centres, the constant less the combination's kept
// columns' slopes times their means and the others' slopes times their
// centres' distance from their means. kx rows of kx + 1.
std::vector<double> units_map(const RegPrecise& f, const std::vector<double>& cons) {
    const auto nx = static_cast<size_t>(f.kx);
    std::vector<double> J(nx * (nx + 1), 0.0);
    for (size_t j = 0; j < nx; ++j) {
        double* row = &J[j * (nx + 1)];
        if (f.inv[j * nx + j] != 0.0) row[j] = 1.0;
        if (cons[j] == 0.0) continue;
        row[nx] += cons[j];
        for (size_t r = 0; r < nx; ++r) {
            if (f.inv[r * nx + r] == 0.0) continue;
            const double m = cons[r] != 0.0 ? f.centre[r + 1] + f.offset[r + 1] : f.offset[r + 1];
            row[r] -= cons[j] * m;
        }
    }
    return J;
}

}  // namespace

void reg_precise_units_inverse(const RegPrecise& f, const std::vector<double>& cons, double* V) {
    const auto nx = static_cast<size_t>(f.kx);
    const std::vector<double> J = units_map(f, cons);
    // V = J diag(inverse, 1/n) J'.
    for (size_t i = 0; i < nx; ++i)
        for (size_t j = 0; j <= i; ++j) {
            const double* ri = &J[i * (nx + 1)];
            const double* rj = &J[j * (nx + 1)];
            double s = 0, e = 0;
            num_dd_add_product(&s, &e, ri[nx] * rj[nx], 1.0 / f.n);
            for (size_t a = 0; a < nx; ++a) {
                if (ri[a] == 0.0) continue;
                double t = 0;
                for (size_t b = 0; b < nx; ++b) t += f.inv[a * nx + b] * rj[b];
                num_dd_add_product(&s, &e, ri[a], t);
            }
            V[i * nx + j] = V[j * nx + i] = s + e;
        }
}

std::vector<double> reg_precise_units_coefs(const RegPrecise& f, const std::vector<double>& cons, bool about_y) {
    const auto nx = static_cast<size_t>(f.kx);
    const std::vector<double> J = units_map(f, cons);
    std::vector<double> b(nx);
    for (size_t i = 0; i < nx; ++i) {
        const double* row = &J[i * (nx + 1)];
        NumLongSum s;
        if (!about_y) s.add(row[nx] * f.centre[0]);
        s.add(row[nx] * f.offset[0]);
        for (size_t a = 0; a < nx; ++a) s.add(row[a] * f.beta[a]);
        b[i] = s.total();
    }
    return b;
}
