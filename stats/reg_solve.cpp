// Solving the normal equations of regress: the scaled Cholesky solve, the product with the sweep inverse, and rss from the data.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/interp_state.h"
#include "engine/messages.h"
#include "matrix/mat_store.h"
#include "stats/reg_fit.h"
#include "stats/reg_post.h"
#include "stats/reg_resid.h"

namespace {

// A pivot at or below this multiple of its (scaled) diagonal and of its
// position in the block is rounding noise: the matrix is taken as not
// positive definite. The double is 1.176836507e-16 to ten digits.
const double CHOL_EPS = [] {
    const uint64_t bits = 0x3CA0F5C2A7C1670AULL;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}();

// The residuals' rounding (some units of roundoff of their length) is
// taken as reaching the fitted values when their ratio to the fitted
// values' length is above 1e-13: the pass's plain sums then leave b and rss
// more than 1e-13 off, and they are taken from residuals held to twice a
// double's precision.
constexpr double REG_REFINE_ROUNDING = 4 * DBL_EPSILON * 1e13;

}  // namespace

int reg_cholesky(double* m, int a, int b) {
    const int64_t ms = mat_matsize();
    auto at = [&](int i, int j) -> double& { return m[i * ms + j]; };
    for (int c = a; c <= b; ++c) {
        if (g_interp.break_flag) return 1;
        if (at(c, c) == 0.0) continue;
        const double diag = at(c, c);
        for (int r = c; r <= b; ++r) {
            if (at(r, r) == 0.0) continue;
            NumLongSum s;
            s.add(at(r, c));
            for (int j = a; j < c; ++j) s.add(-at(r, j) * at(c, j));
            const double t = s.total();
            if (r == c) {
                if (t <= diag * (c - a + 1) * CHOL_EPS) return err_report(ERR_NOT_POSDEF);
                at(c, c) = std::sqrt(t);
            } else {
                at(r, c) = t / at(c, c);
            }
        }
        for (int j = c + 1; j <= b; ++j) at(c, j) = 0.0;
    }
    return 0;
}

int reg_solve_chol(double* b, int k, double* m, const double* xty) {
    const int64_t ms = mat_matsize();
    auto at = [&](int i, int j) -> double& { return m[i * ms + j]; };
    std::vector<double> s(static_cast<size_t>(k)), z(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i) s[i] = at(i, i) > 0 ? std::sqrt(at(i, i)) : 1.0;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j <= i; ++j) at(i, j) /= s[i] * s[j];
    if (int rc = reg_cholesky(m, 0, k - 1)) return rc;
    for (int i = 0; i < k; ++i) {
        if (at(i, i) == 0.0) {
            z[i] = 0.0;
            continue;
        }
        NumLongSum t;
        t.add(xty[i] / s[i]);
        for (int j = 0; j < i; ++j) t.add(-at(i, j) * z[j]);
        z[i] = t.total() / at(i, i);
    }
    for (int i = k - 1; i >= 0; --i) {
        if (at(i, i) == 0.0) {
            b[i] = 0.0;
            continue;
        }
        NumLongSum t;
        t.add(z[i]);
        for (int j = i + 1; j < k; ++j) t.add(-at(j, i) * b[j]);
        b[i] = t.total() / at(i, i);
    }
    for (int i = 0; i < k; ++i) b[i] /= s[i];
    return 0;
}

void reg_solve_inverse(double* b, int k, const double* m, const double* xty) {
    const int64_t ms = mat_matsize();
    for (int i = 0; i < k; ++i) {
        NumLongSum t;
        for (int j = 0; j < k; ++j) t.add(m[i * ms + j] * xty[j]);
        b[i] = t.total();
    }
}

int reg_rss_data(const EstFit& est, double* rss, const double* b, int k, bool has_constant, const double* centre) {
    NumLongSum s;
    const int rc = reg_resid_pass(
        est, b, k, has_constant, false,
        [&](const RegResidBlock& blk) {
            for (int t = 0; t < blk.run.count; ++t)
                if (blk.in[t]) s.add(blk.w[t] * blk.e[t] * blk.e[t]);
        },
        centre);
    *rss = s.total();
    return rc;
}

int reg_rss_refine(const EstFit& est, double* rss, double* b, int k, bool has_constant, const double* centre,
                   bool about_centre, const double* v, int64_t v_stride, double* centre_terms) {
    const int64_t ms = v_stride > 0 ? v_stride : mat_matsize();
    const int nx = k - (has_constant ? 1 : 0);
    const auto nxs = static_cast<size_t>(nx);
    // Per block, plain sums; across blocks, compensated ones. The pass
    // also sums the fitted values' squares (y - e), the length the residuals'
    // rounding is judged against.
    std::vector<NumLongSum> sxe(nxs), sx(nxs);
    NumLongSum see, se, sw, sfit;
    std::vector<double> we(REG_BLOCK), win(REG_BLOCK);
    auto plain = [&](const RegResidBlock& blk) {
        const int count = blk.run.count;
        for (int t = 0; t < count; ++t) {
            win[t] = blk.in[t] ? blk.w[t] : 0.0;
            we[t] = win[t] * blk.e[t];
        }
        double be[4] = {0, 0, 0, 0}, bee[4] = {0, 0, 0, 0}, bw[4] = {0, 0, 0, 0}, bf = 0;
        int t = 0;
        for (; t + 4 <= count; t += 4)
            for (int u = 0; u < 4; ++u) {
                bee[u] += we[t + u] * blk.e[t + u];
                be[u] += we[t + u];
                bw[u] += win[t + u];
            }
        for (; t < count; ++t) {
            bee[0] += we[t] * blk.e[t];
            be[0] += we[t];
            bw[0] += win[t];
        }
        for (t = 0; t < count; ++t) {
            const double f = blk.y[t] - blk.e[t];
            bf += win[t] * f * f;
        }
        see.add((bee[0] + bee[1]) + (bee[2] + bee[3]));
        se.add((be[0] + be[1]) + (be[2] + be[3]));
        sw.add((bw[0] + bw[1]) + (bw[2] + bw[3]));
        sfit.add(bf);
        for (size_t j = 0; j < nxs; ++j) {
            const double* xc = &blk.x[j * REG_BLOCK];
            const double cj = centre ? centre[j + 1] : 0.0;
            // Four running sums each, so the loop does not wait on one.
            double a0 = 0, a1 = 0, a2 = 0, a3 = 0, s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            t = 0;
            for (; t + 4 <= count; t += 4) {
                const double d0 = xc[t] - cj, d1 = xc[t + 1] - cj, d2 = xc[t + 2] - cj, d3 = xc[t + 3] - cj;
                a0 += we[t] * d0;
                a1 += we[t + 1] * d1;
                a2 += we[t + 2] * d2;
                a3 += we[t + 3] * d3;
                s0 += win[t] * d0;
                s1 += win[t + 1] * d1;
                s2 += win[t + 2] * d2;
                s3 += win[t + 3] * d3;
            }
            for (; t < count; ++t) {
                const double d = xc[t] - cj;
                a0 += we[t] * d;
                s0 += win[t] * d;
            }
            sxe[j].add((a0 + a1) + (a2 + a3));
            sx[j].add((s0 + s1) + (s2 + s3));
        }
    };
    // The same sums from residuals held to twice a double's precision (e +
    // e_lo from the pass, b taken as it stands), each term's product and
    // addition errors kept in a compensated low part: residuals of 1e16
    // whose sums cancel keep the fit's share of them (.125 of 1e16 - .125),
    // and the step and the sum of squares see the residuals themselves and
    // not their rounding, under any weights.
    std::vector<double> wep(REG_BLOCK), wel(REG_BLOCK), b_lo(nxs, 0.0);
    auto precise = [&](const RegResidBlock& blk) {
        const int count = blk.run.count;
        const double* el = blk.e_lo.data();
        double hee = 0, he = 0, bw = 0;
        NumLongSum lee, le;
        for (int t = 0; t < count; ++t) {
            win[t] = blk.in[t] ? blk.w[t] : 0.0;
            // w (e + e_lo) as we + wep + wel: the product, its rounding
            // error and the weight times the residual's low part.
            we[t] = win[t] * blk.e[t];
            wep[t] = std::fma(win[t], blk.e[t], -we[t]);
            wel[t] = win[t] * el[t];
            double l = 0;
            num_dd_add_product(&hee, &l, we[t], blk.e[t]);
            lee.add(l);
            lee.add(we[t] * el[t] + (wep[t] + wel[t]) * blk.e[t]);
            l = 0;
            num_dd_add_product(&he, &l, win[t], blk.e[t]);
            le.add(l);
            le.add(wel[t]);
            bw += win[t];
        }
        see.add(hee);
        see.add(lee.total());
        se.add(he);
        se.add(le.total());
        sw.add(bw);
        for (size_t j = 0; j < nxs; ++j) {
            const double* xc = &blk.x[j * REG_BLOCK];
            const double cj = centre ? centre[j + 1] : 0.0;
            double ha = 0, hs = 0;
            NumLongSum la, ls;
            for (int t = 0; t < count; ++t) {
                // x - c exactly, as d + dl.
                const double d = xc[t] - cj, bb = d - xc[t];
                const double dl = (xc[t] - (d - bb)) + (-cj - bb);
                double l = 0;
                num_dd_add_product(&ha, &l, we[t], d);
                la.add(l);
                la.add(wep[t] * d);
                la.add(wel[t] * d + we[t] * dl);
                l = 0;
                num_dd_add_product(&hs, &l, win[t], d);
                ls.add(l);
                ls.add(win[t] * dl);
            }
            sxe[j].add(ha);
            sxe[j].add(la.total());
            sx[j].add(hs);
            sx[j].add(ls.total());
        }
    };
    const double* pass_centre = about_centre ? centre : nullptr;
    int rc = reg_resid_pass(est, b, k, has_constant, true, plain, pass_centre);
    // A residual's rounding reaches the step, through the projection on the
    // columns, at most at the residuals' length times the unit roundoff (and
    // a few of its multiples for the terms summed into it). Where that is
    // not far below the fitted values' length (residuals of 1e16 about a fit
    // of .125), the sums are taken again from the precise residuals.
    if (rc == 0 && REG_REFINE_ROUNDING * std::sqrt(see.total()) > std::sqrt(sfit.total())) {
        sxe.assign(nxs, NumLongSum{});
        sx.assign(nxs, NumLongSum{});
        see = se = sw = NumLongSum{};
        rc = reg_resid_pass(est, b, k, has_constant, true, precise, pass_centre, b_lo.data());
    }
    if (rc) return rc;
    // The gradient of the sum of squares at b, about the centres: with a
    // constant the residuals' mean is taken out, which the constant takes
    // up.
    const double ebar = has_constant ? num_sum_ratio(se, sw) : 0.0;
    std::vector<double> g(nxs), d(nxs);
    for (size_t j = 0; j < nxs; ++j) g[j] = sxe[j].total() - ebar * sx[j].total();
    NumLongSum drop;
    for (size_t i = 0; i < nxs && v; ++i) {
        NumLongSum t;
        for (size_t j = 0; j < nxs; ++j) t.add(v[static_cast<int64_t>(i) * ms + static_cast<int64_t>(j)] * g[j]);
        d[i] = t.total();
        drop.add(d[i] * g[i]);
    }
    // One Newton step on the residuals: b + d is the minimum to the
    // inverse's digits squared, and the sum of squares falls by d'g (and by
    // the residuals' mean's share with a constant).
    for (size_t j = 0; j < nxs; ++j) b[j] += d[j];
    if (has_constant) {
        NumLongSum c;
        c.add(b[nx]);
        c.add(ebar);
        for (size_t j = 0; j < nxs; ++j) c.add(-d[j] * (centre ? centre[j + 1] : 0.0) - d[j] * sx[j].total() / sw.total());
        b[nx] = c.total();
        const double c_low = (c.sum - b[nx]) + c.comp;   // what b[nx] drops
        drop.add(ebar * se.total());
        if (centre_terms && centre) {
            // About the centres the residuals' mean is that of the data; the
            // step moves it by the slopes' change times the x's mean about
            // their centres.
            NumLongSum a;
            if (about_centre) {
                a.add(centre[0]);
                a.add(ebar);
            } else {
                a.add(b[nx]);
                a.add(c_low);
                for (size_t j = 0; j < nxs; ++j) {
                    const double p = b[j] * centre[j + 1];
                    a.add(p);
                    a.add(std::fma(b[j], centre[j + 1], -p));
                }
            }
            for (size_t j = 0; j < nxs; ++j) {
                centre_terms[j] = sx[j].total() / sw.total();
                if (about_centre) a.add(-d[j] * centre_terms[j]);
            }
            centre_terms[nx] = a.total();
            centre_terms[nx + 1] = (a.sum - centre_terms[nx]) + a.comp;
        }
    }
    NumLongSum r;
    r.add(see.total());
    r.add(-drop.total());
    *rss = r.total();
    return 0;
}
