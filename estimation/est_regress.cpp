// The record of the last linear fit ("regress") that post-estimation commands read.
#include "estimation/est_regress.h"

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "engine/memory.h"
#include "estimation/est_fit_units.h"
#include "matrix/mat_store.h"
#include "matrix/num_dd.h"

// The output is reset before the lookup, so a false return leaves default values in it, not those
// of an earlier read.
bool est_regress_read(RegressResults* out) {
    *out = RegressResults{};
    HeapObject* obj = mem_obj_find("regress", OBJ_EST);
    if (!obj) return false;
    const int n = mem_obj_payload_len(obj);
    // Copies the shorter of the stored and the expected length: a shorter record leaves the
    // trailing members at their defaults, and a longer one cannot run past the struct.
    mem_obj_read(obj, 0, out, n < static_cast<int>(sizeof *out) ? n : static_cast<int>(sizeof *out));
    return true;
}

// The stored row holds weighted sums, so each is divided by the sum of weights. An empty vector
// means the means are not to be had; callers compare its size with kx.
std::vector<double> est_regress_means(int kx) {
    std::vector<double> mean;
    RegressResults r;
    MatHandle h;
    // Written as !(sum_w > 0) so that a NaN is refused along with zero. The row may have more than
    // kx columns, of which the first kx are taken.
    if (!est_regress_read(&r) || !r.centred || !(r.sum_w > 0) || !mat_find("mns", &h) || h.rows != 1 || h.cols < kx)
        return mean;
    for (int j = 0; j < kx; ++j) mean.push_back(mat_get_elem(&h, 0, j) / r.sum_w);
    return mean;
}

namespace {

// The rows of EST_REGRESS_CENTRE_COEFS for k coefficients; empty when the
// fit kept none.
std::vector<double> centre_rows(int k) {
    std::vector<double> rows;
    MatHandle h;
    if (k > 0 && mat_find(EST_REGRESS_CENTRE_COEFS, &h) && h.rows == 3 && h.cols == k) {
        rows.resize(3 * static_cast<size_t>(k));
        mat_read_all(&h, rows.data());
        // The whole matrix has to be read at once, but only the coefficients and the mean offsets
        // are handed on; the third row is reached through est_regress_constant_low.
        rows.resize(2 * static_cast<size_t>(k));
    }
    return rows;
}

}  // namespace

// The low part of the constant sits in the first column of the third row. Zero is also the answer
// when no matching record exists, so adding the result is then harmless.
double est_regress_constant_low(int kx) {
    MatHandle h;
    if (kx < 0 || !mat_find(EST_REGRESS_CENTRE_COEFS, &h) || h.rows != 3 || h.cols != kx + 1) return 0.0;
    return mat_get_elem(&h, 2, 0);
}

std::vector<double> est_regress_mean_offsets(int kx) {
    std::vector<double> rows = centre_rows(kx + 1);
    if (rows.empty()) return rows;
    // Takes the second row without its last element, the constant's: for kx = 2 the rows are 3
    // wide and elements 3 and 4 are returned.
    return std::vector<double>(rows.begin() + kx + 1, rows.begin() + 2 * kx + 1);
}

// Gathers what est_regress_centred_quad needs: the means, the variance of the prediction at the
// means with its covariances with the slopes, and the offsets. The output is filled only once the
// required parts are found, so a false return leaves it empty.
bool est_regress_centre(int kx, bool robust, RegressCentre* c) {
    *c = RegressCentre{};
    RegressResults r;
    if (kx < 1 || !est_regress_read(&r) || !r.has_constant) return false;
    std::vector<double> mean = est_regress_means(kx);
    if (static_cast<int>(mean.size()) != kx) return false;
    std::vector<double> row(static_cast<size_t>(kx) + 1, 0.0);
    if (robust) {
        MatHandle h;
        if (!mat_find(EST_REGRESS_AT_MEAN, &h) || h.rows != 1 || h.cols != kx + 1) return false;
        for (int j = 0; j <= kx; ++j) row[static_cast<size_t>(j)] = mat_get_elem(&h, 0, j);
    } else {
        // About the means the slopes and the constant are uncorrelated in the model's variance, so
        // the covariances stay 0 and the last element is 1 over the sum of weights. The robust
        // variance has no such zeros and needs its stored row.
        row[static_cast<size_t>(kx)] = 1.0 / r.sum_w;
    }
    c->offset = est_regress_mean_offsets(kx);
    // Offsets are optional here: without them the stored means are taken as exact.
    if (static_cast<int>(c->offset.size()) != kx) c->offset.clear();
    c->mean = std::move(mean);
    c->at_mean = std::move(row);
    return true;
}

// The tolerance grows with size, the sum of the absolute terms behind h, because cancellation
// among large terms leaves a proportionally larger error: about 2.2e-15 for a size up to 1, but
// 2.2e-12 for a size of 1000.
bool est_leverage_is_one(double h, double size) {
    return std::fabs(1.0 - h) < 10 * DBL_EPSILON * (size > 1.0 ? size : 1.0);
}

// Evaluates x V x' as the variance at the means, plus twice the deviations times their
// covariances, plus the quadratic form in the deviations. Only the lower triangle of the slopes'
// block of V is read. With one regressor, mean 3, x = 5, V = 0.25, covariance 0 and 0.1 at the
// mean, d is 2 and h is 0.1 + 4 * 0.25 = 1.1.
double est_regress_centred_quad(const double* V, int ms, const double* x, const RegressCentre& c,
                                double* size) {
    const int kx = static_cast<int>(c.mean.size());
    const double* mean = c.mean.data();
    const double* cross = c.at_mean.data();
    const double* offset = c.offset.empty() ? nullptr : c.offset.data();
    double h = cross[kx], total = std::fabs(h);
    // The deviations live in a buffer inside c, kept to avoid an allocation per observation; one c
    // must therefore not serve two threads at once.
    std::vector<double>& d = c.d;
    d.resize(static_cast<size_t>(kx));
    // The stored mean goes first and the small offset second; adding the two beforehand would
    // round the offset away.
    for (int i = 0; i < kx; ++i) d[static_cast<size_t>(i)] = offset ? (x[i] - mean[i]) - offset[i] : x[i] - mean[i];
    for (int i = 0; i < kx; ++i) {
        const double di = d[static_cast<size_t>(i)];
        const double* row = V + static_cast<size_t>(i) * ms;
        double t = 2 * di * cross[i];
        h += t;
        total += std::fabs(t);
        t = di * di * row[i];
        h += t;
        total += std::fabs(t);
        for (int j = 0; j < i; ++j) {
            t = 2 * di * d[static_cast<size_t>(j)] * row[j];
            h += t;
            total += std::fabs(t);
        }
    }
    if (size) *size = total;
    return h;
}

bool est_regress_fit_units(int kx, bool robust, const double* V, int ms, FitUnits* u, const double* b, bool pair) {
    *u = FitUnits{};
    RegressCentre c;
    if (!est_regress_centre(kx, robust, &c)) return false;
    const int k = kx + 1;
    const size_t n = static_cast<size_t>(k);
    u->k = k;
    // Each slope carries its mean as shift and names position kx, the constant, as the one that
    // takes it up. The constant itself keeps shift 0 and intercept -1.
    u->shift.assign(n, 0.0);
    u->intercept.assign(n, -1);
    u->n_intercepts.assign(n, 1);
    u->w.assign(n, 0.0);
    for (int i = 0; i < kx; ++i) {
        u->shift[static_cast<size_t>(i)] = c.mean[static_cast<size_t>(i)];
        u->intercept[static_cast<size_t>(i)] = kx;
    }
    const std::vector<double> rows = centre_rows(k);
    if (V) {
        // The slopes' block is mirrored from the lower triangle of V, while the constant's row and
        // column come from the centre, not from V. The matrix is thus about the means.
        u->V.assign(n * n, 0.0);
        for (int i = 0; i < kx; ++i)
            for (int j = 0; j <= i; ++j)
                u->V[static_cast<size_t>(i) * n + j] = u->V[static_cast<size_t>(j) * n + i] = V[static_cast<size_t>(i) * ms + j];
        for (int j = 0; j <= kx; ++j)
            u->V[static_cast<size_t>(kx) * n + j] = u->V[static_cast<size_t>(j) * n + kx] = c.at_mean[static_cast<size_t>(j)];
        // Nearly collinear regressors: the slopes' block as a pair, the low
        // parts the fit kept beside it.
        MatHandle hl;
        // The low parts belong to the model's inverse, so they are not paired with a robust V. The
        // constant's row and column of V_lo stay 0.
        if (pair && !robust && mat_find(EST_REGRESS_INV_LOW, &hl) && hl.rows == kx && hl.cols == kx) {
            std::vector<double> lo(static_cast<size_t>(kx) * kx);
            mat_read_all(&hl, lo.data());
            u->V_lo.assign(n * n, 0.0);
            for (int i = 0; i < kx; ++i)
                std::copy_n(lo.begin() + static_cast<ptrdiff_t>(i) * kx, kx, u->V_lo.begin() + static_cast<ptrdiff_t>(i) * k);
        }
        if (!rows.empty()) {
            // From the true means to the stored ones.
            std::vector<double> delta(n);
            // The true mean is the stored mean plus its offset, hence the minus sign for the way
            // back. Both parts of the pair have to move together.
            for (size_t j = 0; j < n; ++j) delta[j] = -rows[n + j];
            est_fit_units_move(delta.data(), u->intercept.data(), k, u->V.data(), k, nullptr,
                               u->V_lo.empty() ? nullptr : u->V_lo.data());
        }
    }
    // The constant serves only the slopes it was kept with: results whose
    // coefficients were replaced since keep the posted ones.
    if (b && !rows.empty() && std::equal(b, b + kx, rows.begin())) u->b.assign(rows.begin(), rows.begin() + k);
    // True says that the centre was found; V, V_lo and b may each still be empty, and have to be
    // tested before use.
    return true;
}

namespace {

// A pair of kx x kx blocks kept as one (2 kx) x kx matrix.
bool read_pair(const char* name, int kx, std::vector<double>* hi, std::vector<double>* lo) {
    // Both outputs are cleared before the lookup, so after a failure they are empty, which
    // est_regress_leverage_quad relies on when it tests s_hi.
    hi->clear();
    lo->clear();
    MatHandle h;
    if (!mat_find(name, &h) || h.rows != 2 * kx || h.cols != kx) return false;
    const auto n = static_cast<size_t>(kx) * kx;
    std::vector<double> rows(2 * n);
    mat_read_all(&h, rows.data());
    hi->assign(rows.begin(), rows.begin() + static_cast<ptrdiff_t>(n));
    lo->assign(rows.begin() + static_cast<ptrdiff_t>(n), rows.end());
    return true;
}

}  // namespace

// Loads the terms of the leverage for a fit whose constant comes last. Means, offsets and low
// parts are all required; cons stays empty, which tells est_regress_leverage_quad to take the
// constant's value from x and the inverse's high parts from the caller's V.
bool est_regress_leverage(int kx, RegressLeverage* l) {
    *l = RegressLeverage{};
    RegressResults r;
    MatHandle h;
    if (kx < 1 || !est_regress_read(&r) || !r.has_constant || !mat_find(EST_REGRESS_INV_LOW, &h) || h.rows != kx ||
        h.cols != kx)
        return false;
    std::vector<double> mean = est_regress_means(kx), offset = est_regress_mean_offsets(kx);
    if (static_cast<int>(mean.size()) != kx || static_cast<int>(offset.size()) != kx) return false;
    l->lo.resize(static_cast<size_t>(kx) * kx);
    mat_read_all(&h, l->lo.data());
    l->mean = std::move(mean);
    l->offset = std::move(offset);
    l->inv_n = 1.0 / r.sum_w;
    // The result is ignored on purpose: without the sums the quadratic form is summed directly
    // instead of being refined.
    read_pair(EST_REGRESS_SUMS, kx, &l->s_hi, &l->s_lo);
    return true;
}

std::vector<double> est_regress_slopes_low(int kx) {
    std::vector<double> lo;
    MatHandle h;
    if (kx < 1 || !mat_find(EST_REGRESS_SLOPES_LOW, &h) || h.rows != 1 || h.cols != kx) return lo;
    lo.resize(static_cast<size_t>(kx));
    mat_read_all(&h, lo.data());
    return lo;
}

// The stored row holds the k coefficients followed by the centre, as
// est_regress_store_units_about_y writes it. On failure b is empty and centre is left alone.
bool est_regress_units_about_y(int k, std::vector<double>* b, double* centre) {
    b->clear();
    MatHandle h;
    if (k < 1 || !mat_find(EST_REGRESS_UNITS_ABOUT_Y, &h) || h.rows != 1 || h.cols != k + 1) return false;
    b->resize(static_cast<size_t>(k) + 1);
    mat_read_all(&h, b->data());
    *centre = b->back();
    b->pop_back();
    return true;
}

bool est_regress_store_units_about_y(const std::vector<double>& b, double centre) {
    std::vector<double> row(b);
    row.push_back(centre);
    return mat_store_row(EST_REGRESS_UNITS_ABOUT_Y, row.data(), 0, static_cast<int>(row.size()) - 1);
}

// Builds the full k x k matrix of low parts from the slopes' block and the constant's row, which
// are stored apart. Both must be present with matching shapes.
bool est_regress_inverse_low(int k, std::vector<double>* lo) {
    lo->clear();
    const int kx = k - 1;
    RegressResults r;
    MatHandle h, hc;
    if (kx < 1 || !est_regress_read(&r) || !r.has_constant || !mat_find(EST_REGRESS_INV_LOW, &h) || h.rows != kx ||
        h.cols != kx || !mat_find(EST_REGRESS_CONS_LOW, &hc) || hc.rows != 1 || hc.cols != k)
        return false;
    const auto n = static_cast<size_t>(k);
    std::vector<double> block(static_cast<size_t>(kx) * kx), row(n);
    mat_read_all(&h, block.data());
    mat_read_all(&hc, row.data());
    lo->assign(n * n, 0.0);
    // The block's rows of k - 1 are spread to rows of k and the constant's elements mirrored. For
    // k = 3 the block fills elements 0, 1, 3 and 4, row[0] goes to 2 and 6, row[1] to 5 and 7, and
    // row[2] to 8.
    for (size_t i = 0; i < n - 1; ++i) {
        std::copy_n(block.begin() + static_cast<ptrdiff_t>(i * (n - 1)), n - 1, lo->begin() + static_cast<ptrdiff_t>(i * n));
        (*lo)[i * n + n - 1] = (*lo)[(n - 1) * n + i] = row[i];
    }
    (*lo)[n * n - 1] = row[n - 1];
    return true;
}


// Stacks the high parts over the low ones as a (2 kx) x kx matrix, the layout read_pair expects.
// Both inputs must be packed with no gap between rows.
bool est_regress_store_pair(const char* name, int kx, const double* hi, const double* lo) {
    const auto n = static_cast<size_t>(kx) * kx;
    std::vector<double> rows(hi, hi + n);
    rows.insert(rows.end(), lo, lo + n);
    return mat_store_strided(name, MAT_FULL, rows.data(), kx, 0, 2 * kx - 1, 0, kx - 1) != nullptr;
}

// Hands out the stored sums only where they are the inverse of the slopes' block of V: a centred
// fit with a constant, or a fit about zero. In other cases both outputs are empty, even if sums
// are stored.
bool est_regress_sums(int kx, std::vector<double>* hi, std::vector<double>* lo) {
    hi->clear();
    lo->clear();
    RegressResults r;
    if (kx < 1 || !est_regress_read(&r)) return false;
    bool inverse_of_v = r.has_constant && r.centred;
    if (!inverse_of_v && !r.has_constant && !r.hascons && !r.centred) {
        // Without a constant, where the columns do not make it up, the sums
        // are about zero and their inverse is V's own: the fit then keeps
        // its leverage's terms with no share of the constant in any column.
        RegressLeverage l;
        inverse_of_v = est_regress_own_leverage(kx, &l) &&
                       std::all_of(l.cons.begin(), l.cons.end(), [](double c) { return c == 0.0; });
    }
    return inverse_of_v && read_pair(EST_REGRESS_SUMS, kx, hi, lo);
}

bool est_regress_meat(int kx, std::vector<double>* hi, std::vector<double>* lo, std::vector<double>* m_hi,
                      std::vector<double>* m_lo) {
    // Both pairs are needed together, so the sums are dropped if the meat is lacking. When the
    // sums already fail, m_hi and m_lo are not touched: go by the return value, not by their size.
    if (est_regress_sums(kx, hi, lo) && read_pair(EST_REGRESS_MEAT, kx, m_hi, m_lo)) return true;
    hi->clear();
    lo->clear();
    return false;
}

// Here the stored shapes alone decide: the record of the fit is not consulted, and k is the full
// order of the blocks.
bool est_regress_units_meat(int k, std::vector<double>* hi, std::vector<double>* lo, std::vector<double>* m_hi,
                            std::vector<double>* m_lo) {
    if (read_pair(EST_REGRESS_UNITS_SUMS, k, hi, lo) && read_pair(EST_REGRESS_UNITS_MEAT, k, m_hi, m_lo)) return true;
    hi->clear();
    lo->clear();
    return false;
}

bool est_regress_own_leverage(int k, RegressLeverage* l) {
    *l = RegressLeverage{};
    RegressResults r;
    MatHandle h;
    if (k < 1 || !est_regress_read(&r) || r.centred || !(r.sum_w > 0) || !mat_find(EST_REGRESS_OWN_LEVERAGE, &h))
        return false;
    const int kx = h.cols;
    // The record has one column per regressor it kept, which is k, or k - 1 when hascons is set.
    // For k = 3 that admits a 9 x 3 matrix, or with hascons a 7 x 2 one.
    if (h.rows != 2 * kx + 3 || (kx != k && !(r.hascons && kx == k - 1))) return false;
    const auto n = static_cast<size_t>(kx);
    std::vector<double> rows(static_cast<size_t>(h.rows) * n);
    mat_read_all(&h, rows.data());
    // Rows follow one another as inverse, its low parts, means, offsets and the constant's shares:
    // with n = 3, rows 0-2, 3-5, 6, 7 and 8. The ranges have to match the order in which the fit
    // stored them.
    const auto at = [&](size_t row) { return rows.begin() + static_cast<ptrdiff_t>(row * n); };
    l->hi.assign(at(0), at(n));
    l->lo.assign(at(n), at(2 * n));
    l->mean.assign(at(2 * n), at(2 * n + 1));
    l->offset.assign(at(2 * n + 1), at(2 * n + 2));
    l->cons.assign(at(2 * n + 2), at(2 * n + 3));
    l->inv_n = 1.0 / r.sum_w;
    read_pair(EST_REGRESS_SUMS, kx, &l->s_hi, &l->s_lo);
    return true;
}

// The counterpart of est_regress_leverage for a V whose first position is the constant. The record
// holds no high parts of the inverse, so V is still the caller's, and the sums are part of the
// record, so the refined form is always used.
bool est_regress_cons_first_leverage(int k, RegressLeverage* l) {
    *l = RegressLeverage{};
    const int kx = k - 1;
    RegressResults r;
    MatHandle h;
    if (kx < 1 || !est_regress_read(&r) || !r.has_constant || !(r.sum_w > 0) ||
        !mat_find(EST_REGRESS_CONS_FIRST_LEVERAGE, &h) || h.rows != 3 * kx + 2 || h.cols != kx)
        return false;
    const auto n = static_cast<size_t>(kx);
    std::vector<double> rows(static_cast<size_t>(h.rows) * n);
    mat_read_all(&h, rows.data());
    const auto at = [&](size_t row) { return rows.begin() + static_cast<ptrdiff_t>(row * n); };
    l->lo.assign(at(0), at(n));
    l->s_hi.assign(at(n), at(2 * n));
    l->s_lo.assign(at(2 * n), at(3 * n));
    l->mean.assign(at(3 * n), at(3 * n + 1));
    l->offset.assign(at(3 * n + 1), at(3 * n + 2));
    l->inv_n = 1.0 / r.sum_w;
    // Makes est_regress_leverage_quad reorder x and step into V; without it the constant would be
    // treated as a regressor.
    l->cons_first = true;
    return true;
}

namespace {

// d'(V + lo) d plus s + e (the constant's term), refined on the sums:
// z = (V + lo) d as pairs, then d'z + z'(d - S z), each sum to twice a
// double's precision, over the regressors the inverse keeps (diagonal not
// 0).
double refined_quad(const double* V, int ms, const RegressLeverage& l, double s, double e) {
    const size_t kx = l.mean.size();
    // The deviations have to be in l.d already; est_regress_leverage_quad puts them there.
    const std::vector<double>& d = l.d;
    l.z.assign(kx, 0.0);
    l.z_lo.assign(kx, 0.0);
    auto kept = [&](size_t i) { return V[i * static_cast<size_t>(ms) + i] != 0.0; };
    for (size_t i = 0; i < kx; ++i) {
        if (!kept(i)) continue;
        const double* row = V + i * static_cast<size_t>(ms);
        const double* lo = l.lo.data() + i * kx;
        double zh = 0, zl = 0;
        for (size_t j = 0; j < kx; ++j) {
            num_dd_add_product(&zh, &zl, row[j], d[j]);
            zl += lo[j] * d[j];
        }
        l.z[i] = zh + zl;
        // The pair is renormalised: z takes the rounded sum and z_lo what that rounding lost.
        l.z_lo[i] = zl - (l.z[i] - zh);
    }
    for (size_t i = 0; i < kx; ++i) {
        if (!kept(i)) continue;
        // d'z, and z_i times what S z leaves of d_i.
        num_dd_add_product(&s, &e, d[i], l.z[i]);
        e += d[i] * l.z_lo[i];
        // The residual starts from d_i and nearly cancels, so it is summed as a pair. Adding z
        // times it leaves only an error of second order in z: with S = 4, d = 2 and z = 0.5001
        // instead of 0.5, d z is 1.0002, the residual -0.0004, and the total 0.99999996 where 1 is
        // exact.
        double rh = d[i], rl = 0;
        for (size_t j = 0; j < kx; ++j) {
            if (!kept(j)) continue;
            const double sh = l.s_hi[i * kx + j], sl = l.s_lo[i * kx + j];
            num_dd_add_product(&rh, &rl, -sh, l.z[j]);
            rl -= sh * l.z_lo[j] + sl * l.z[j];
        }
        num_dd_add_product(&s, &e, l.z[i], rh + rl);
    }
    return s + e;
}

}  // namespace

// The leverage of one row x: the squared weight of the constant over the sum of weights, plus the
// quadratic form in the deviations. Unlike est_regress_centred_quad it reads whole rows of V, so
// both triangles must be filled. The buffers inside l are overwritten at each call.
double est_regress_leverage_quad(const double* V, int ms, const double* x, const RegressLeverage& l) {
    const auto kx = l.mean.size();
    if (l.cons_first) {
        // To the regressors-first order: the regressors' block follows the
        // constant's row and column.
        l.xr.assign(x + 1, x + 1 + kx);
        l.xr.push_back(x[0]);
        x = l.xr.data();
        // Skips one row and one column, so V now starts at element [1][1] while the stride stays
        // the same.
        V += static_cast<size_t>(ms) + 1;
    }
    double xc = 0;
    if (l.cons.empty()) {
        xc = x[kx];
    } else {
        // The constant's weight: 1 at every row of the fit's data, where
        // the combination is the constant (dummies). Its shares come from
        // sums and are 1 only to their last place, which times a column's
        // mean near 1e10 would move each deviation by 1e-6.
        double c = 0, ce = 0;
        for (size_t j = 0; j < kx; ++j) num_dd_add_product(&c, &ce, l.cons[j], x[j]);
        xc = c + ce;
        // With shares of the constant present, the inverse is the record's own packed one and the
        // caller's V is not read, so the stride changes with it.
        V = l.hi.data();
        ms = static_cast<int>(kx);
    }
    double s = 0, e = 0;
    num_dd_add_product(&s, &e, xc * xc, l.inv_n);
    std::vector<double>& d = l.d;
    d.resize(kx);
    // Each regressor less the constant's weight times its true mean: the
    // mean as stored is taken off first (exactly, for a value near it).
    for (size_t i = 0; i < kx; ++i) d[i] = (x[i] - xc * l.mean[i]) - xc * l.offset[i];
    if (!l.s_hi.empty()) return refined_quad(V, ms, l, s, e);
    for (size_t i = 0; i < kx; ++i) {
        if (d[i] == 0) continue;
        const double* row = V + i * static_cast<size_t>(ms);
        const double* lo = l.lo.data() + i * kx;
        for (size_t j = 0; j < kx; ++j) {
            const double p = d[i] * d[j];
            // The rounding error of the product d_i d_j, recovered exactly by fma; p alone would
            // limit the sum to a single double's precision.
            const double pe = std::fma(d[i], d[j], -p);
            num_dd_add_product(&s, &e, p, row[j]);
            e += pe * row[j] + p * lo[j];
        }
    }
    return s + e;
}
