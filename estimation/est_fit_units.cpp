// The variance of a likelihood fit in its own terms about its regressors' shifts, kept beside the posted one for the prediction errors.
#include "estimation/est_fit_units.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "data/num_sums.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/interp_state.h"
#include "estimation/est_model_wald.h"
#include "estimation/est_rbst.h"
#include "matrix/mat_store.h"
#include "matrix/num_dd.h"
#include "matrix/num_units.h"

namespace {

// The move of a pair V + lo by delta + delta_lo (delta_lo may be null),
// each term to twice a double's precision.
void move_pair(const double* delta, const double* delta_lo, const int* intercept, int k, double* V, double* lo,
               int stride) {
    auto at = [&](double* a, int r, int c) -> double& { return a[static_cast<size_t>(r) * stride + c]; };
    for (int pass = 0; pass < 2; ++pass)
        for (int p = 0; p < k; ++p) {
            const int c = intercept[p];
            const double dl = delta_lo ? delta_lo[p] : 0.0;
            if (c < 0 || (delta[p] == 0 && dl == 0)) continue;
            for (int j = 0; j < k; ++j) {
                double& hi = pass == 0 ? at(V, c, j) : at(V, j, c);
                double& e = pass == 0 ? at(lo, c, j) : at(lo, j, c);
                const double src = pass == 0 ? at(V, p, j) : at(V, j, p);
                const double src_lo = pass == 0 ? at(lo, p, j) : at(lo, j, p);
                num_dd_add_product(&hi, &e, delta[p], src);
                e += delta[p] * src_lo + dl * src;
                const double s = hi + e;
                e -= s - hi;
                hi = s;
            }
        }
}

// t'Vt for the first n of the weights t, V symmetric (row stride
// `stride`), its upper triangle read.
double upper_quad(const double* V, int stride, const double* t, int n) {
    double h = 0;
    for (int a = 0; a < n; ++a) {
        if (t[a] == 0) continue;
        const double* r = V + static_cast<size_t>(a) * stride;
        double s = r[a] * t[a];
        for (int c = a + 1; c < n; ++c) s += 2 * r[c] * t[c];
        h += s * t[a];
    }
    return h;
}

}  // namespace

void est_fit_units_move(const double* delta, const int* intercept, int k, double* V, int stride,
                        const double* absorb, double* lo) {
    auto at = [&](int a, int b) -> double& { return V[static_cast<size_t>(a) * stride + b]; };
    if (lo && !absorb) {
        move_pair(delta, nullptr, intercept, k, V, lo, stride);
        return;
    }
    if (absorb) {
        // Each column of the combination moves by its share of the shifted
        // rows' sum, then likewise for the columns; a shifted coefficient
        // has no share, so the rows and columns read are not those changed.
        for (int pass = 0; pass < 2; ++pass)
            for (int j = 0; j < k; ++j) {
                double sum = 0;
                for (int p = 0; p < k; ++p)
                    if (intercept[p] >= 0 && delta[p] != 0) sum += delta[p] * (pass == 0 ? at(p, j) : at(j, p));
                for (int c = 0; c < k; ++c)
                    if (absorb[c] != 0) (pass == 0 ? at(c, j) : at(j, c)) += absorb[c] * sum;
            }
        return;
    }
    // Rows, then columns; an absorbed coefficient is never an intercept, so
    // the rows and columns read are not the ones changed.
    for (int p = 0; p < k; ++p) {
        const int c = intercept[p];
        if (c < 0 || delta[p] == 0) continue;
        for (int j = 0; j < k; ++j) at(c, j) += delta[p] * at(p, j);
    }
    for (int p = 0; p < k; ++p) {
        const int c = intercept[p];
        if (c < 0 || delta[p] == 0) continue;
        for (int i = 0; i < k; ++i) at(i, c) += delta[p] * at(i, p);
    }
}

namespace {

int runs(const FitUnits& u, int p) { return u.n_intercepts.empty() ? 1 : u.n_intercepts[static_cast<size_t>(p)]; }

// Whether the posted variance V (row stride `stride`) has coefficients n
// to k - 1 dropped: their rows all 0. A fit whose regressors make up the
// constant posts the constant it was offered in such a slot, outside the
// terms it kept.
bool dropped_beyond(int n, int k, const double* V, int stride) {
    if (!V) return false;
    for (int a = n; a < k; ++a)
        for (int c = 0; c < k; ++c)
            if (V[static_cast<size_t>(a) * stride + c] != 0.0) return false;
    return true;
}

// u widened to k coefficients, the ones added dropped: no shift, no
// intercept, no share of the constant, variance and coefficient 0.
void pad_dropped(FitUnits* u, int k) {
    const int n = u->k;
    const auto kk = static_cast<size_t>(k);
    std::vector<double> V(kk * kk, 0.0);
    for (int a = 0; a < n; ++a)
        std::copy_n(u->V.begin() + static_cast<ptrdiff_t>(a) * n, n, V.begin() + static_cast<ptrdiff_t>(a) * k);
    u->V = std::move(V);
    u->k = k;
    u->shift.resize(kk, 0.0);
    u->intercept.resize(kk, -1);
    u->n_intercepts.resize(kk, 1);
    if (!u->absorb.empty()) u->absorb.resize(kk, 0.0);
    if (!u->absorb_low.empty()) u->absorb_low.resize(kk, 0.0);
    if (!u->b.empty()) u->b.resize(kk, 0.0);
}

// sum_c absorb_c w_c - 1 over the first n weights, the combination taken
// with its low parts, to twice a double's precision.
double combination_excess(const FitUnits& u, const double* w, int n) {
    double v = -1, e = 0;
    for (int c = 0; c < n; ++c) {
        num_dd_add_product(&v, &e, u.absorb[static_cast<size_t>(c)], w[c]);
        if (!u.absorb_low.empty()) e += u.absorb_low[static_cast<size_t>(c)] * w[c];
    }
    return v + e;
}

}  // namespace

namespace {

// The terms of u other than its variance: the shifts and intercepts, the
// further terms, the combination and the coefficients.
int store_terms(const FitUnits& u) {
    const size_t k = static_cast<size_t>(u.k);
    // The row of counts only when some shift has more than one intercept.
    int nrows = 2;
    for (size_t p = 0; p < k; ++p)
        if (runs(u, static_cast<int>(p)) != 1) nrows = 3;
    std::vector<double> rows(static_cast<size_t>(nrows) * k);
    for (size_t p = 0; p < k; ++p) {
        rows[p] = u.shift[p];
        rows[k + p] = u.intercept[p];
        if (nrows == 3) rows[2 * k + p] = runs(u, static_cast<int>(p));
    }
    if (!mat_store_strided(EST_FIT_SHIFTS, MAT_FULL, rows.data(), u.k, 0, nrows - 1, 0, u.k - 1)) return ERR_HEAP_FULL;
    mem_obj_free_named(EST_FIT_TERMS, mat_current_type);
    mem_obj_free_named(EST_FIT_ABSORB, mat_current_type);
    mem_obj_free_named(EST_FIT_ABSORB_LOW, mat_current_type);
    mem_obj_free_named(EST_FIT_COEFS, mat_current_type);
    if (u.b.size() == k && !mat_store_row(EST_FIT_COEFS, u.b.data(), 0, u.k - 1)) return ERR_HEAP_FULL;
    if (!u.absorb.empty() && (!mat_store_row(EST_FIT_ABSORB, u.absorb.data(), 0, u.k - 1) ||
                              (u.absorb_low.size() == k &&
                               !mat_store_row(EST_FIT_ABSORB_LOW, u.absorb_low.data(), 0, u.k - 1))))
        return ERR_HEAP_FULL;
    const int nt = static_cast<int>(u.terms.size());
    if (nt == 0) return 0;
    std::vector<double> terms(static_cast<size_t>(3) * nt);
    for (int t = 0; t < nt; ++t) {
        const FitUnitsTerm& e = u.terms[static_cast<size_t>(t)];
        terms[static_cast<size_t>(t)] = e.column;
        terms[static_cast<size_t>(nt + t)] = e.base;
        terms[static_cast<size_t>(2 * nt + t)] = e.coef;
    }
    return mat_store_strided(EST_FIT_TERMS, MAT_FULL, terms.data(), nt, 0, 2, 0, nt - 1) ? 0 : ERR_HEAP_FULL;
}

}  // namespace

bool est_fit_units_move_coefs(const FitUnits& from, FitUnits* to) {
    const auto k = static_cast<size_t>(to->k);
    if (from.k != to->k || from.b.size() != k || to->intercept.size() != k || to->shift.size() != k ||
        from.absorb != to->absorb || !from.terms.empty() || !to->terms.empty())
        return false;
    const auto single = [](const FitUnits& u, size_t p) { return u.n_intercepts.empty() || u.n_intercepts[p] <= 1; };
    std::vector<NumLongSum> gain(k);
    NumLongSum all;
    for (size_t p = 0; p < k; ++p) {
        const int c = to->intercept[p], c0 = from.intercept[p];
        if (!single(from, p) || !single(*to, p)) return false;
        if (c0 >= 0 && c != c0) return false;
        if (c < 0) continue;
        const double moved = (to->shift[p] - (c0 >= 0 ? from.shift[p] : 0.0)) * from.b[p];
        if (to->absorb.empty())
            gain[static_cast<size_t>(c)].add(moved);
        else
            all.add(moved);
    }
    to->b = from.b;
    for (size_t c = 0; c < k; ++c)
        to->b[c] += to->absorb.empty() ? gain[c].total() : to->absorb[c] * all.total();
    return true;
}

int est_fit_units_store(const FitUnits& u) {
    if (!mat_store_strided(EST_FIT_VARIANCE, MAT_FULL, u.V.data(), u.k, 0, u.k - 1, 0, u.k - 1)) return ERR_HEAP_FULL;
    return store_terms(u);
}

int est_fit_units_store_index(const FitUnits& u) {
    mem_obj_free_named(EST_FIT_VARIANCE, mat_current_type);
    return store_terms(u);
}

std::vector<FitCombination> est_fit_combinations(const double* A, int k) {
    std::vector<FitCombination> out;
    for (int q = k - 1; q >= 0; --q) {
        FitCombination c{q, {}};
        for (int i = 0; i < k; ++i)
            if (i != q && A[static_cast<size_t>(i) * k + q] != 0.0) c.terms.emplace_back(i, A[static_cast<size_t>(i) * k + q]);
        if (!c.terms.empty()) out.push_back(std::move(c));
    }
    return out;
}

int est_fit_map_store(const double* P, const double* A, const double* Vt, const double* bt, int k, int stride) {
    const bool ok = mat_store_strided(EST_FIT_MAP, MAT_FULL, P, k, 0, k - 1, 0, k - 1) &&
                    mat_store_strided(EST_FIT_SPAN, MAT_FULL, A, k, 0, k - 1, 0, k - 1) &&
                    mat_store_strided(EST_FIT_COMBINED, MAT_FULL, Vt, stride, 0, k - 1, 0, k - 1) &&
                    mat_store_row(EST_FIT_COMBINED_COEFS, bt, 0, k - 1);
    return ok ? 0 : ERR_HEAP_FULL;
}

bool est_fit_map_load(int k, const double* V, int stride, std::vector<double>* P, std::vector<double>* Vt,
                      std::vector<double>* bt) {
    MatHandle hp, hv, hb;
    if (!mat_find(EST_FIT_MAP, &hp) || !mat_find(EST_FIT_COMBINED, &hv) || !mat_find(EST_FIT_COMBINED_COEFS, &hb))
        return false;
    if (hp.rows != k || hp.cols != k || hv.rows != k || hv.cols != k || hb.rows * hb.cols != k) return false;
    const size_t kk = static_cast<size_t>(k) * k;
    P->resize(kk);
    Vt->resize(kk);
    bt->resize(static_cast<size_t>(k));
    mat_read_all(&hp, P->data());
    mat_read_all(&hv, Vt->data());
    mat_read_all(&hb, bt->data());
    for (int i = 0; i < k; ++i) {
        const double* p = P->data() + static_cast<size_t>(i) * k;
        // To 1e-6 of the terms' size: a constant that takes up shifts has
        // a variance far below its terms.
        double d = 0, size = 0;
        for (int a = 0; a < k; ++a)
            for (int b = 0; b < k; ++b) {
                const double t = p[a] * (*Vt)[static_cast<size_t>(a) * k + b] * p[b];
                d += t;
                size += std::fabs(t);
            }
        const double v = V[static_cast<size_t>(i) * stride + i];
        if (!(std::fabs(d - v) <= 1e-6 * size)) return false;
    }
    return true;
}

bool est_fit_combined_load(int k, const double* V, int stride, const FitUnits& u, FitCombined* c) {
    *c = FitCombined{};
    MatHandle hp, ha;
    if (k <= 0 || !mat_find(EST_FIT_MAP, &hp) || !mat_find(EST_FIT_SPAN, &ha)) return false;
    const int n = hp.rows;
    if (n < k || ha.rows != n || ha.cols != n || (u.k > 0 && u.k < k)) return false;
    std::vector<double> P, Vt, bt, A(static_cast<size_t>(n) * n);
    if (!est_fit_map_load(n, V, stride, &P, &Vt, &bt)) return false;
    mat_read_all(&ha, A.data());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double a = A[static_cast<size_t>(i) * n + j];
            // The columns' block alone: ancillary parameters as they are.
            if ((i >= k || j >= k) && a != (i == j ? 1.0 : 0.0)) return false;
            // Without shifts the map is the combination itself.
            if (u.k == 0 && a != P[static_cast<size_t>(i) * n + j]) return false;
        }
    // The columns' block of A, V~ and b~.
    std::vector<double> Ak(static_cast<size_t>(k) * k);
    c->V.resize(static_cast<size_t>(k) * k);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            Ak[static_cast<size_t>(i) * k + j] = A[static_cast<size_t>(i) * n + j];
            c->V[static_cast<size_t>(i) * k + j] = Vt[static_cast<size_t>(i) * n + j];
        }
    // The shifts the rows are moved to are those of the fit's columns: A V~
    // A' is u's variance about them (its intercepts' rows move with the
    // shifts), to 1e-6 of the size of each element's terms.
    for (int i = 0; u.k > 0 && i < k; ++i)
        for (int j = 0; j <= i; ++j) {
            double d = 0, size = 0;
            for (int a = 0; a < k; ++a)
                for (int b = 0; b < k; ++b) {
                    const double t = Ak[static_cast<size_t>(i) * k + a] * c->V[static_cast<size_t>(a) * k + b] *
                                     Ak[static_cast<size_t>(j) * k + b];
                    d += t;
                    size += std::fabs(t);
                }
            if (!(std::fabs(d - u.V[static_cast<size_t>(i) * u.k + j]) <= 1e-6 * size)) {
                *c = FitCombined{};
                return false;
            }
        }
    c->combine = est_fit_combinations(Ak.data(), k);
    c->z.assign(static_cast<size_t>(std::max(k, u.k)), 0.0);
    c->k = k;
    return true;
}

void est_fit_combined_row(const FitCombined& c, const FitUnits& u, const double* w) {
    double* z = c.z.data();
    if (u.k > 0) est_fit_units_weights(u, w, c.k, z);
    else std::copy(w, w + c.k, z);
    // In place, as the fit combined its columns.
    for (const FitCombination& m : c.combine)
        for (const auto& [i, f] : m.terms) z[m.col] += f * z[i];
}

double est_fit_combined_quad(const FitCombined& c, const FitUnits& u, const double* w) {
    est_fit_combined_row(c, u, w);
    return upper_quad(c.V.data(), c.k, c.z.data(), c.k);
}

void est_fit_units_drop() {
    mem_obj_free_named(EST_FIT_MAP, mat_current_type);
    mem_obj_free_named(EST_FIT_SPAN, mat_current_type);
    mem_obj_free_named(EST_FIT_COMBINED, mat_current_type);
    mem_obj_free_named(EST_FIT_COMBINED_COEFS, mat_current_type);
    mem_obj_free_named(EST_FIT_VARIANCE, mat_current_type);
    mem_obj_free_named(EST_FIT_SHIFTS, mat_current_type);
    mem_obj_free_named(EST_FIT_TERMS, mat_current_type);
    mem_obj_free_named(EST_FIT_ABSORB, mat_current_type);
    mem_obj_free_named(EST_FIT_ABSORB_LOW, mat_current_type);
    mem_obj_free_named(EST_FIT_COEFS, mat_current_type);
}

namespace {

// The terms est_fit_units_store_index keeps, for n coefficients, from the
// shifts' rows hs on: false (u empty) where they do not fit n.
bool load_terms(int n, const MatHandle& hs, FitUnits* u) {
    if ((hs.rows != 2 && hs.rows != 3) || hs.cols != n) return false;
    u->k = n;
    std::vector<double> rows(static_cast<size_t>(hs.rows) * n);
    mat_read_all(&hs, rows.data());
    u->shift.assign(rows.begin(), rows.begin() + n);
    for (int p = 0; p < n; ++p) {
        const double c = rows[static_cast<size_t>(n + p)];
        const double m = hs.rows == 3 ? rows[static_cast<size_t>(2 * n + p)] : 1;
        const bool valid = c >= 0 && m >= 1 && c + m <= n;
        u->intercept.push_back(valid ? static_cast<int>(c) : -1);
        u->n_intercepts.push_back(valid ? static_cast<int>(m) : 1);
    }
    MatHandle ht;
    if (mat_find(EST_FIT_TERMS, &ht)) {
        if (ht.rows != 3) {
            *u = FitUnits{};
            return false;
        }
        const int nt = ht.cols;
        std::vector<double> terms(static_cast<size_t>(3) * nt);
        mat_read_all(&ht, terms.data());
        for (int t = 0; t < nt; ++t) {
            const double c = terms[static_cast<size_t>(t)], b = terms[static_cast<size_t>(nt + t)];
            if (!(c >= 0 && c < n && b >= 0 && b < n)) {
                *u = FitUnits{};
                return false;
            }
            u->terms.push_back({static_cast<int>(c), static_cast<int>(b), terms[static_cast<size_t>(2 * nt + t)]});
        }
    }
    MatHandle ha;
    if (mat_find(EST_FIT_ABSORB, &ha)) {
        if (ha.rows != 1 || ha.cols != n) {
            *u = FitUnits{};
            return false;
        }
        u->absorb.resize(static_cast<size_t>(n));
        mat_read_all(&ha, u->absorb.data());
        MatHandle hl;
        if (mat_find(EST_FIT_ABSORB_LOW, &hl) && hl.rows == 1 && hl.cols == n) {
            u->absorb_low.resize(static_cast<size_t>(n));
            mat_read_all(&hl, u->absorb_low.data());
        }
    }
    MatHandle hb;
    if (mat_find(EST_FIT_COEFS, &hb) && hb.rows == 1 && hb.cols == n) {
        u->b.resize(static_cast<size_t>(n));
        mat_read_all(&hb, u->b.data());
    }
    return true;
}

}  // namespace

bool est_fit_units_load_index(int k, FitUnits* u) {
    *u = FitUnits{};
    MatHandle hv, hs;
    if (mat_find(EST_FIT_VARIANCE, &hv) || !mat_find(EST_FIT_SHIFTS, &hs) || !load_terms(k, hs, u)) return false;
    if (u->b.size() != static_cast<size_t>(k)) {
        *u = FitUnits{};
        return false;
    }
    u->w.assign(static_cast<size_t>(k), 0.0);
    return true;
}

bool est_fit_units_load(int k, const double* V, int stride, FitUnits* u) {
    *u = FitUnits{};
    MatHandle hv, hs;
    if (!mat_find(EST_FIT_VARIANCE, &hv) || !mat_find(EST_FIT_SHIFTS, &hs)) return false;
    const int n = hv.rows;
    if (hv.cols != n) return false;
    if (n < k && !dropped_beyond(n, k, V, stride)) return false;
    if (!load_terms(n, hs, u)) return false;
    u->V.resize(static_cast<size_t>(n) * n);
    mat_read_all(&hv, u->V.data());
    if (n < k) pad_dropped(u, k);
    u->w.assign(static_cast<size_t>(u->k), 0.0);
    for (int a = 0; V && a < k; ++a) {
        if (u->intercept[static_cast<size_t>(a)] < 0) continue;
        for (int c = 0; c <= a; ++c) {
            if (u->intercept[static_cast<size_t>(c)] < 0) continue;
            const double posted = V[static_cast<size_t>(a) * stride + c];
            const double scale = std::sqrt(std::fabs(V[static_cast<size_t>(a) * stride + a] * V[static_cast<size_t>(c) * stride + c]));
            if (!(std::fabs(u->V[static_cast<size_t>(a) * u->k + c] - posted) <= 1e-6 * scale)) {
                *u = FitUnits{};
                return false;
            }
        }
    }
    return true;
}

void est_fit_units_set_absorb_low(FitUnits* u, const std::vector<double>& low) {
    u->absorb_low.clear();
    if (u->absorb.empty() || low.size() > u->absorb.size() ||
        std::all_of(low.begin(), low.end(), [](double v) { return v == 0.0; }))
        return;
    u->absorb_low.assign(u->absorb.size(), 0.0);
    std::copy(low.begin(), low.end(), u->absorb_low.begin());
}

void est_fit_units_weights(const FitUnits& u, const double* w, int n, double* out) {
    for (int p = 0; p < u.k; ++p) out[p] = p < n ? w[p] : 0;
    if (!u.absorb.empty()) {
        // w_p - shift_p sum_c absorb_c w_c as (w_p - shift_p) less the
        // shift times the combination's excess over 1, which is 0 at every
        // row of the fit's data.
        const double excess = combination_excess(u, w, n);
        for (int p = 0; p < n; ++p)
            if (u.intercept[static_cast<size_t>(p)] >= 0)
                out[p] = (out[p] - u.shift[static_cast<size_t>(p)]) - u.shift[static_cast<size_t>(p)] * excess;
        return;
    }
    for (int p = 0; p < n; ++p) {
        const int c = u.intercept[static_cast<size_t>(p)];
        if (c < 0) continue;
        const int end = std::min(n, c + runs(u, p));
        double sum = 0;
        for (int a = c; a < end; ++a) sum += w[a];
        out[p] -= u.shift[static_cast<size_t>(p)] * sum;
    }
    for (const FitUnitsTerm& t : u.terms)
        if (t.column < n && t.base < n) out[t.column] -= t.coef * w[t.base];
}

double est_fit_units_quad(const FitUnits& u, const double* w, int n) {
    double* t = u.w.data();
    est_fit_units_weights(u, w, n, t);
    return upper_quad(u.V.data(), u.k, t, n);
}

void est_fit_units_xb_plan(const FitUnits& u, const double* b, int n, FitXbPlan* plan, int first) {
    *plan = FitXbPlan{};
    const auto nn = static_cast<size_t>(n);
    const auto f0 = static_cast<size_t>(first);
    plan->shift.assign(nn, 0.0);
    plan->per.assign(nn, 0.0);
    plan->group.assign(nn, -1);
    // The run's intercepts and combinations must lie within it: weights
    // outside the run are 0 and have no place in the plan.
    bool within = u.k >= first + n && u.b.size() == static_cast<size_t>(u.k);
    for (int p = 0; p < n && within; ++p) {
        const int c = u.intercept[f0 + static_cast<size_t>(p)];
        within = c < 0 || (c >= first && c + runs(u, first + p) <= first + n);
    }
    for (size_t a = 0; a < u.absorb.size() && within; ++a)
        within = u.absorb[a] == 0 || (a >= f0 && a < f0 + nn);
    if (!within) {
        plan->b.assign(b, b + nn);
        return;
    }
    plan->b.assign(u.b.begin() + static_cast<long>(first), u.b.begin() + static_cast<long>(first + n));
    // A combination of the weights, found again where two columns share it.
    std::vector<std::vector<FitXbPlan::Member>> groups;
    auto group_of = [&](std::vector<FitXbPlan::Member> terms) {
        size_t g = 0;
        auto same = [](const FitXbPlan::Member& x, const FitXbPlan::Member& y) { return x.index == y.index && x.coef == y.coef; };
        while (g < groups.size() && !std::equal(groups[g].begin(), groups[g].end(), terms.begin(), terms.end(), same)) ++g;
        if (g == groups.size()) groups.push_back(std::move(terms));
        return g;
    };
    std::vector<double> k_sum, target;
    bool absorbed = false;
    for (int p = 0; p < n; ++p) {
        const auto pp = static_cast<size_t>(p);
        const double shift = u.shift[f0 + pp];
        const int c = u.intercept[f0 + pp] < 0 ? -1 : u.intercept[f0 + pp] - first;
        std::vector<FitXbPlan::Member> terms;
        if (u.absorb.empty())
            for (const FitUnitsTerm& t : u.terms)
                if (t.column == first + p && t.base >= first && t.base < first + n)
                    terms.push_back({t.base - first, t.coef});
        const bool shifted = c >= 0 && shift != 0;
        if (!shifted && terms.empty()) continue;
        // Per unit of the combination's excess over its target, the shift
        // comes off (the combination is 1 at the fit's rows), or 1 where the
        // shift is in the combination's coefficients (its target is then
        // the shift).
        double per = shift, at = 1;
        if (!u.absorb.empty()) {
            for (int a = 0; a < n; ++a)
                if (const double v = u.absorb[f0 + static_cast<size_t>(a)]; v != 0) terms.push_back({a, v});
            absorbed = true;
        } else {
            // With further intercepts the shift goes into the combination.
            const bool further = !terms.empty();
            const int end = shifted ? std::min(n, c + runs(u, first + p)) : c;
            for (int a = c; a < end; ++a) terms.push_back({a, further ? shift : 1.0});
            if (further) per = 1, at = shift;
        }
        const size_t g = group_of(std::move(terms));
        if (g == k_sum.size()) {
            k_sum.push_back(0);
            target.push_back(at);
        }
        plan->group[pp] = static_cast<int>(g);
        plan->shift[pp] = shift;
        plan->per[pp] = per;
        k_sum[g] += per * plan->b[pp];
    }
    // Only the constant's combination of columns has low parts.
    const auto low = [&](const FitXbPlan::Member& m) {
        return absorbed && !u.absorb_low.empty() ? u.absorb_low[f0 + static_cast<size_t>(m.index)] : 0.0;
    };
    for (const auto& terms : groups) {
        plan->members.insert(plan->members.end(), terms.begin(), terms.end());
        for (const FitXbPlan::Member& m : terms) plan->members_low.push_back(low(m));
        plan->group_end.push_back(static_cast<int>(plan->members.size()));
    }
    plan->k_sum = std::move(k_sum);
    plan->target = std::move(target);
    plan->value.assign(groups.size(), 0.0);
    if (groups.size() == 1) {
        plan->single.assign(nn, 0.0);
        plan->single_low.assign(nn, 0.0);
        for (const FitXbPlan::Member& m : plan->members) {
            plan->single[static_cast<size_t>(m.index)] += m.coef;
            plan->single_low[static_cast<size_t>(m.index)] += low(m);
        }
    }
}

void est_fit_units_from(const NumUnits& nu, const double* V, int k, int ms, FitUnits* kept, const double* b) {
    *kept = FitUnits{};
    FitUnits u;
    u.k = k;
    u.shift.assign(static_cast<size_t>(k), 0.0);
    u.intercept.assign(static_cast<size_t>(k), -1);
    std::vector<double> unit(static_cast<size_t>(k), 1.0);
    bool shifted = false;
    for (int e = 0; e < nu.n_eqs; ++e) {
        const NumUnitsEquation& q = nu.eqs[e];
        if (q.absorb) {
            // The columns that make up the constant take up the shifts. One
            // such equation alone keeps the combination (a robust variance
            // can then be taken in these terms); several keep each shift's
            // shares as terms of their own.
            if (q.first + nu.ncols > k) return;
            const bool alone = nu.n_eqs == 1;
            if (alone) u.absorb.assign(static_cast<size_t>(k), 0.0);
            int first_share = -1;
            for (int j = 0; j < nu.ncols; ++j) {
                if (alone) u.absorb[static_cast<size_t>(q.first + j)] = q.absorb[j];
                if (first_share < 0 && q.absorb[j] != 0) first_share = q.first + j;
            }
            if (first_share < 0) return;
            // Every column outside the combination may be moved to a shift.
            for (int j = 0; j < nu.ncols; ++j) {
                const int p = q.first + j;
                if (nu.scale) unit[static_cast<size_t>(p)] = nu.scale[j];
                if (q.absorb[j] != 0) continue;
                const double s = q.sign * nu.shift[j];
                shifted = shifted || s != 0;
                if (alone) {
                    u.shift[static_cast<size_t>(p)] = s;
                    u.intercept[static_cast<size_t>(p)] = first_share;
                    continue;
                }
                if (s == 0) continue;
                u.shift[static_cast<size_t>(p)] = s * q.absorb[first_share - q.first];
                u.intercept[static_cast<size_t>(p)] = first_share;
                for (int c = first_share - q.first + 1; c < nu.ncols; ++c)
                    if (q.absorb[c] != 0) u.terms.push_back({p, q.first + c, s * q.absorb[c]});
            }
            continue;
        }
        // Several intercepts (cut points) each take up the whole shift:
        // the run from the first on absorbs it.
        if (q.n_intercepts < 1 || q.intercept + q.n_intercepts > k) return;
        if (q.n_intercepts > 1 && u.n_intercepts.empty()) u.n_intercepts.assign(static_cast<size_t>(k), 1);
        for (int j = 0; j < nu.ncols; ++j) {
            const int p = q.first + j;
            if (p >= k) return;
            u.shift[static_cast<size_t>(p)] = q.sign * nu.shift[j];
            u.intercept[static_cast<size_t>(p)] = q.intercept;
            if (q.n_intercepts > 1) u.n_intercepts[static_cast<size_t>(p)] = q.n_intercepts;
            if (nu.scale) unit[static_cast<size_t>(p)] = nu.scale[j];
            shifted = shifted || nu.shift[j] != 0;
        }
    }
    if (!shifted) return;
    u.V.resize(static_cast<size_t>(k) * k);
    for (int a = 0; a < k; ++a)
        for (int c = 0; c < k; ++c) {
            const double v = a >= c ? V[static_cast<size_t>(a) * ms + c] : V[static_cast<size_t>(c) * ms + a];
            u.V[static_cast<size_t>(a) * k + c] = v / (unit[static_cast<size_t>(a)] * unit[static_cast<size_t>(c)]);
        }
    if (b) {
        u.b.resize(static_cast<size_t>(k));
        for (int a = 0; a < k; ++a) u.b[static_cast<size_t>(a)] = b[a] / unit[static_cast<size_t>(a)];
    }
    *kept = std::move(u);
}

bool est_fit_units_bread(const FitUnits& u, const double* meat_shift, const int* meat_intercept, int k,
                         const double* meat_absorb, double* bread, double* bread_lo) {
    // A meat sums each shift into one intercept, or into the same
    // combination of columns as the kept terms.
    bool match = u.k == k && u.terms.empty() && u.absorb.empty() == !meat_absorb;
    for (int p = 0; match && meat_absorb && p < k; ++p) match = meat_absorb[p] == u.absorb[static_cast<size_t>(p)];
    std::vector<double> delta(static_cast<size_t>(k), 0.0), delta_lo(static_cast<size_t>(k), 0.0);
    for (int p = 0; match && p < k; ++p) {
        const int c = u.intercept[static_cast<size_t>(p)];
        if (c < 0) {
            match = meat_shift[p] == 0;
            continue;
        }
        match = (meat_absorb || meat_intercept[p] == c) && runs(u, p) == 1;
        const double a = meat_shift[p], b = -u.shift[static_cast<size_t>(p)];
        const double d = a + b, bb = d - a;
        delta[static_cast<size_t>(p)] = d;
        delta_lo[static_cast<size_t>(p)] = (a - (d - bb)) + (b - bb);
    }
    if (!match) return false;
    std::copy(u.V.begin(), u.V.end(), bread);
    if (bread_lo) {
        if (u.V_lo.size() == u.V.size()) std::copy(u.V_lo.begin(), u.V_lo.end(), bread_lo);
        else std::fill(bread_lo, bread_lo + u.V.size(), 0.0);
    }
    if (bread_lo && u.absorb.empty()) {
        // The shifts' difference whole: its rounding, times a row of a
        // nearly collinear column, would move the bread off the meat's terms.
        move_pair(delta.data(), delta_lo.data(), u.intercept.data(), k, bread, bread_lo, k);
        return true;
    }
    est_fit_units_move(delta.data(), u.intercept.data(), k, bread, k, u.absorb.empty() ? nullptr : u.absorb.data());
    return true;
}

int est_fit_units_sandwich(const double* meat, int meat_stride, const double* meat_shift, const int* meat_intercept,
                           int k, bool available, const double* meat_absorb, const RobustFactor* factor) {
    FitUnits u;
    if (!est_fit_units_load(k, nullptr, 0, &u)) return 0;
    const size_t kk = static_cast<size_t>(k) * k;
    std::vector<double> bread(kk), work(kk);
    if (!available || !est_fit_units_bread(u, meat_shift, meat_intercept, k, meat_absorb, bread.data())) {
        est_fit_units_drop();
        return 0;
    }
    // A meat summed in the factor's terms takes the bread through it:
    // B M B = (L^-1 B)' C (L^-1 B).
    if (factor && factor->ready()) {
        std::vector<double> through(kk);
        est_rbst_factor_solve(*factor, bread.data(), through.data(), k);
        bread.swap(through);
    }
    est_rbst_sandwich(bread.data(), meat, k, meat_stride, work.data(), u.V.data(), k);
    std::vector<double> back(static_cast<size_t>(k));
    for (int p = 0; p < k; ++p)
        back[static_cast<size_t>(p)] = u.intercept[static_cast<size_t>(p)] < 0 ? 0.0 : u.shift[static_cast<size_t>(p)] - meat_shift[p];
    est_fit_units_move(back.data(), u.intercept.data(), k, u.V.data(), k, u.absorb.empty() ? nullptr : u.absorb.data());
    return est_fit_units_store(u);
}

bool est_fit_units_wald(int k, const double* b, int* df, double* chi2, int* rc) {
    FitUnits u;
    if (!est_fit_units_load(k, nullptr, 0, &u) || u.k != k) return false;
    // b = T b~ with the weights' map T' (est_fit_units_weights): b~_c is
    // b_c plus its share of each absorbed coefficient's shift.
    std::vector<double> bt(b, b + k);
    for (int p = 0; p < k; ++p) {
        const int c = u.intercept[static_cast<size_t>(p)];
        if (c < 0) continue;
        const double moved = u.shift[static_cast<size_t>(p)] * b[p];
        if (!u.absorb.empty()) {
            for (int a = 0; a < k; ++a) bt[static_cast<size_t>(a)] += u.absorb[static_cast<size_t>(a)] * moved;
            continue;
        }
        for (int a = c; a < std::min(k, c + runs(u, p)); ++a) bt[static_cast<size_t>(a)] += moved;
    }
    for (const FitUnitsTerm& t : u.terms) bt[static_cast<size_t>(t.base)] += t.coef * b[t.column];
    *rc = est_fit_units_wald_terms(u, bt.data(), df, chi2);
    return true;
}

int est_fit_units_wald_terms(const FitUnits& u, const double* bt, int* df, double* chi2) {
    const int k = u.k;
    const int64_t ms = mat_matsize();
    std::vector<double> v(static_cast<size_t>(ms) * ms), b(bt, bt + k);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) v[static_cast<size_t>(i * ms + j)] = u.V[static_cast<size_t>(i) * k + j];
    const int none[] = {-1};
    return est_model_wald_on(df, chi2, k, none, b.data(), v.data());
}
