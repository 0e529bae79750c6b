// Analysis of variance: the hypothesis of a set of terms from the estimable functions, and its Wald sum of squares.
//
// The hypothesis of a set is the rows of "L" for its columns made orthogonal
// to the rows of every term that contains it, so that a main effect is
// tested averaged over the interactions that hold it.
#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "data/missing.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_regress.h"
#include "matrix/num_dd_wald.h"
#include "matrix/mat_store.h"
#include "matrix/num_rank.h"
#include "matrix/num_rows_orth.h"
#include "matrix/num_sweep.h"
#include "stats/anova.h"

namespace {

// A k x k matrix of the current results into a dense array; k = 0 when
// absent or larger than matsize.
int load_square(const char* name, std::vector<double>* out, int* k) {
    MatHandle h;
    mat_find(name, &h);
    *k = 0;
    if (!h.obj) return 0;
    if (h.rows >= mat_matsize() || h.rows != h.cols) return 908;
    *k = h.rows;
    out->assign(static_cast<size_t>(h.rows) * h.cols, 0.0);
    mat_read_all(&h, out->data());
    return 0;
}

// The rows of h (rows x k, row stride ld) that are linearly independent,
// in order, as the rank decision's QR judges them. The rank of a hypothesis
// is read here, on the hypothesis itself, and not from the sweep of H V H':
// after a fit with a covariate of large mean, V holds the covariate's
// variance times the square of its mean, so that the other directions of
// H V H' fall below the sweep's tolerance although H has full rank.
std::vector<int> independent_rows(const double* h, int rows, int k, int ld) {
    std::vector<unsigned char> flags(static_cast<size_t>(rows > 0 ? rows : 0), 0);
    num_rank_vectors(h, rows, k, ld, num_rank_tol(), flags.data());
    std::vector<int> kept;
    for (int i = 0; i < rows; ++i)
        if (flags[static_cast<size_t>(i)]) kept.push_back(i);
    return kept;
}

std::vector<int> sorted_term(AnovaContext* ctx, int pos) {
    const AnovaTermRef t{ctx, pos};
    std::vector<int> s;
    for (int i = 0; i < t.nvars(); ++i) s.push_back(t.slot(i));
    std::sort(s.begin(), s.end());
    return s;
}

// 1 when the term is a member of the set, 2 when it contains the set, else 0.
int classify(AnovaContext* ctx, int pos, const AnovaTermSet& set) {
    std::vector<int> s = sorted_term(ctx, pos);
    int begin = 0;
    for (int i = 0; i < set.count(); ++i) {
        const std::vector<int> m(set.sorted.begin() + begin, set.sorted.begin() + set.ends[i]);
        if (m == s) return 1;
        begin = set.ends[i];
    }
    s.erase(std::unique(s.begin(), s.end()), s.end());
    if (set.distinct() >= static_cast<int>(s.size())) return 0;
    for (int u : set.uni)
        if (!std::binary_search(s.begin(), s.end(), u)) return 0;
    for (int v : s)
        if (!std::binary_search(set.uni.begin(), set.uni.end(), v) && ctx->kinds[v] == ANOVA_CONTINUOUS) return 0;
    return 2;
}

int store_h(const std::vector<double>& h, int rows, int k) {
    mem_obj_free_named("H", OBJ_EST);
    if (rows == 0) return 0;
    return mat_store_strided("H", MAT_SPARSE, h.data(), k, 0, rows - 1, 0, k - 1) ? 0 : ERR_HEAP_FULL;
}

}  // namespace

void AnovaTermSet::add(const std::vector<int>& term_slots, const std::vector<int>& term_ops) {
    slots.insert(slots.end(), term_slots.begin(), term_slots.end());
    ops.insert(ops.end(), term_ops.begin(), term_ops.end());
    ends.push_back(static_cast<int>(slots.size()));
}

void AnovaTermSet::normalise() {
    sorted = slots;
    int begin = 0;
    for (int e : ends) {
        std::sort(sorted.begin() + begin, sorted.begin() + e);
        begin = e;
    }
    uni = slots;
    std::sort(uni.begin(), uni.end());
    uni.erase(std::unique(uni.begin(), uni.end()), uni.end());
}

void est_anova_term_set(AnovaContext* ctx, int pos, AnovaTermSet* set) {
    *set = AnovaTermSet();
    const AnovaTermRef t{ctx, pos};
    std::vector<int> s, o;
    for (int i = 0; i < t.nvars(); ++i) {
        s.push_back(t.slot(i));
        o.push_back(t.op(i));
    }
    set->add(s, o);
    set->normalise();
}

int est_anova_term_hyp(AnovaContext* ctx, const AnovaTermSet& set, std::vector<double>* h, int* rows) {
    MatTypeGuard est(OBJ_EST);
    mem_obj_free_named("H", OBJ_EST);
    *rows = 0;
    std::vector<double> l;
    int k = 0;
    if (int rc = load_square("L", &l, &k)) return rc;
    std::vector<int> hyp, cont;
    for (int n = 0; n < ctx->nterms; ++n) {
        const int p = est_anova_term_by_number(ctx, n);
        if (p < 0) continue;
        const int cls = classify(ctx, p, set);
        if (!cls) continue;
        const AnovaTermRef t{ctx, p};
        for (int c = 0; c < t.ncells(); ++c) {
            const int o = est_anova_column_coef(ctx, t.cell_column(c));
            if (o < 0 || o >= k) continue;
            bool zero = true;
            for (int j = 0; j < k && zero; ++j) zero = l[static_cast<size_t>(o) * k + j] == 0;
            if (!zero) (cls == 1 ? hyp : cont).push_back(o);
        }
    }
    const int r = static_cast<int>(hyp.size());
    int m = static_cast<int>(cont.size());
    const int ms = mat_matsize();
    if (r >= ms || m >= ms) return 908;
    h->assign(static_cast<size_t>(r) * k, 0.0);
    for (int i = 0; i < r; ++i)
        std::copy_n(&l[static_cast<size_t>(hyp[i]) * k], k, &(*h)[static_cast<size_t>(i) * k]);
    if (m > 0 && r > 0) {
        // The containers' rows that span theirs, as the rank decision's QR
        // judges them; P = Lc Lc' on those is then inverted whole, and H =
        // Lh - (Lh Lc') P^-1 Lc.
        {
            std::vector<double> rows_c(static_cast<size_t>(m) * k);
            for (int i = 0; i < m; ++i)
                std::copy_n(&l[static_cast<size_t>(cont[i]) * k], k, &rows_c[static_cast<size_t>(i) * k]);
            std::vector<int> spanning;
            for (int i : independent_rows(rows_c.data(), m, k, k)) spanning.push_back(cont[i]);
            cont = std::move(spanning);
            m = static_cast<int>(cont.size());
        }
        std::vector<double> p;
        try {
            p.assign(static_cast<size_t>(ms) * ms, 0.0);
        } catch (const std::bad_alloc&) {
            return 909;
        }
        auto lc = [&](int i, int j) { return l[static_cast<size_t>(cont[i]) * k + j]; };
        for (int i = 0; i < m; ++i)
            for (int j = 0; j <= i; ++j) {
                double s = 0;
                for (int q = 0; q < k; ++q) s += lc(i, q) * lc(j, q);
                p[static_cast<size_t>(i) * ms + j] = p[static_cast<size_t>(j) * ms + i] = s;
            }
        if (m > 0)
            if (int rc = num_sweep_inv_kept(p.data(), 0, m - 1)) return rc;
        if (g_interp.break_flag) return 1;
        std::vector<double> q(static_cast<size_t>(m) * k, 0.0), rr(static_cast<size_t>(r) * m, 0.0);
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < k; ++j) {
                double s = 0;
                for (int c = 0; c < m; ++c) s += p[static_cast<size_t>(i) * ms + c] * lc(c, j);
                q[static_cast<size_t>(i) * k + j] = s;
            }
        for (int i = 0; i < r; ++i)
            for (int j = 0; j < m; ++j) {
                double s = 0;
                for (int c = 0; c < k; ++c) s += l[static_cast<size_t>(hyp[i]) * k + c] * lc(j, c);
                rr[static_cast<size_t>(i) * m + j] = s;
            }
        for (int i = 0; i < r; ++i)
            for (int j = 0; j < k; ++j) {
                double s = 0;
                for (int c = 0; c < m; ++c) s += rr[static_cast<size_t>(i) * m + c] * q[static_cast<size_t>(c) * k + j];
                (*h)[static_cast<size_t>(i) * k + j] -= s;
            }
        if (g_interp.break_flag) return 1;
    }
    *rows = r;
    return store_h(*h, r, k);
}

namespace {

// The Wald sum of squares of the rows `kept` of h (k columns, the constant
// first) at the posted coefficients b, taken from the sums a fit with
// nearly collinear kept columns held to twice a double's precision (their
// inverse is V's block after the constant): the inverse of the rows'
// variance is never formed from V, which holds the near-dependent
// direction only to its conditioning times a double's precision. False
// where the fit kept no such sums, a row reads the constant or a dropped
// column (V's diagonal 0, row stride k), or the form cannot be taken
// from the sums (num_dd_wald_form).
bool wald_from_sums(const std::vector<double>& h, const std::vector<int>& kept, int k, const std::vector<double>& v,
                    const std::vector<double>& b, double* ss) {
    RegressLeverage l;
    if (!est_regress_cons_first_leverage(k, &l) || l.s_hi.empty()) return false;
    const int kx = k - 1;
    std::vector<int> cols;
    for (int j = 1; j < k; ++j)
        if (v[static_cast<size_t>(j) * k + j] != 0.0) cols.push_back(j);
    const auto m = cols.size(), nq = kept.size();
    std::vector<double> a_hi(m * m), a_lo(m * m), r(nq * m), d(nq);
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j < m; ++j) {
            const size_t at = static_cast<size_t>(cols[i] - 1) * kx + static_cast<size_t>(cols[j] - 1);
            a_hi[i * m + j] = l.s_hi[at];
            a_lo[i * m + j] = l.s_lo[at];
        }
    for (size_t q = 0; q < nq; ++q) {
        const double* row = h.data() + static_cast<size_t>(kept[q]) * k;
        double off = std::fabs(row[0]), form = 0;
        for (int c = 0; c < k; ++c) form += row[c] * b[static_cast<size_t>(c)];
        for (size_t i = 0, c = 1; c < static_cast<size_t>(k); ++c) {
            if (i < m && static_cast<size_t>(cols[i]) == c) r[q * m + i++] = row[c];
            else off += std::fabs(row[c]);
        }
        if (off != 0.0) return false;
        d[q] = form;
    }
    return num_dd_wald_form(a_hi.data(), a_lo.data(), static_cast<int>(m), r.data(), static_cast<int>(nq), d.data(), ss);
}

}  // namespace

int est_anova_wald_ss(const std::vector<double>& h, int rows, double mse, double* ss, double* f, int* df) {
    MatTypeGuard est(OBJ_EST);
    *ss = MISSING;
    *f = MISSING;
    *df = 0;
    MatHandle bh;
    mat_find("_b", &bh);
    const int ms = mat_matsize();
    std::vector<double> v;
    int k = 0;
    if (int rc = load_square("VCE", &v, &k)) return rc;
    if (rows == 0 || k == 0) return 0;
    if (rows >= ms) return 908;
    std::vector<double> b(static_cast<size_t>(k), 0.0);
    if (bh.obj) {
        if (bh.cols != k) return 908;
        mat_read_row(&bh, 0, b.data());
    }
    const std::vector<int> kept = independent_rows(h.data(), rows, k, k);
    rows = static_cast<int>(kept.size());
    if (rows == 0) return 0;
    if (double s = 0; wald_from_sums(h, kept, k, v, b, &s)) {
        *ss = s;
        *df = rows;
        *f = mse > 0 ? s / (rows * mse) : MISSING;
        return 0;
    }
    // The variance the fit kept about its covariates' shifts, with the rows
    // moved into its terms, when there is one; the posted one otherwise.
    FitUnits units;
    const bool centred = est_fit_units_load(k, v.data(), k, &units) && units.k == k;
    const double* var = centred ? units.V.data() : v.data();
    std::vector<double> q(static_cast<size_t>(rows) * k), hb(static_cast<size_t>(rows), 0.0);
    for (int i = 0; i < rows; ++i) {
        const double* hi = h.data() + static_cast<size_t>(kept[static_cast<size_t>(i)]) * k;
        for (int c = 0; c < k; ++c) hb[i] += hi[c] * b[c];
        double* qi = q.data() + static_cast<size_t>(i) * k;
        if (centred) est_fit_units_weights(units, hi, k, qi);
        else std::copy_n(hi, k, qi);
    }
    // The rows are H = M Q with Q's rows orthogonal and M unit lower
    // triangular, so the test of H b = 0 is that of Q b = M^-1 H b = 0. The
    // orthogonal rows keep Q V Q' as well conditioned as the variance: a
    // hypothesis on the cells that hold the constant of a fit without one,
    // with a covariate of large mean, has rows near one another that H V H'
    // would lose in rounding.
    num_rows_orthogonal(q.data(), rows, k, k, hb.data());
    std::vector<double> qv(static_cast<size_t>(rows) * k, 0.0);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < k; ++j) {
            double s = 0;
            for (int c = 0; c < k; ++c) s += q[static_cast<size_t>(i) * k + c] * var[static_cast<size_t>(c) * k + j];
            qv[static_cast<size_t>(i) * k + j] = s;
        }
    std::vector<double> z;
    try {
        z.assign(static_cast<size_t>(ms) * ms, 0.0);
    } catch (const std::bad_alloc&) {
        return ERR_WORK_ALLOC;
    }
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j <= i; ++j) {
            double s = 0;
            for (int c = 0; c < k; ++c) s += qv[static_cast<size_t>(i) * k + c] * q[static_cast<size_t>(j) * k + c];
            z[static_cast<size_t>(i) * ms + j] = z[static_cast<size_t>(j) * ms + i] = s;
        }
    // The rows are independent: only a pivot that rounding leaves at zero
    // (below the floor of set tol) is dropped.
    const double saved_tol = g_set.tol1;
    g_set.tol1 = 0;
    const int rc = num_sweep_inv(z.data(), 0, rows - 1, -1);
    g_set.tol1 = saved_tol;
    if (rc) return rc;
    int rank = 0;
    for (int i = 0; i < rows; ++i) rank += z[static_cast<size_t>(i) * ms + i] != 0 ? 1 : 0;
    if (rank == 0) return 0;
    double s = 0;
    for (int i = 0; i < rows; ++i) {
        s += hb[i] * hb[i] * z[static_cast<size_t>(i) * ms + i];
        for (int j = i + 1; j < rows; ++j) s += 2 * hb[i] * hb[j] * z[static_cast<size_t>(i) * ms + j];
    }
    *ss = s;
    *df = rank;
    *f = mse > 0 ? s / (rank * mse) : MISSING;
    return 0;
}

int est_anova_partial_ss(AnovaContext* ctx, int pos, double mse, double* ss, double* f, int* df) {
    AnovaTermSet set;
    est_anova_term_set(ctx, pos, &set);
    std::vector<double> h;
    int rows = 0;
    if (int rc = est_anova_term_hyp(ctx, set, &h, &rows)) return rc;
    return est_anova_wald_ss(h, rows, mse, ss, f, df);
}

int est_anova_term_df(AnovaContext* ctx, int pos, int* df) {
    double ss, f;
    return est_anova_partial_ss(ctx, pos, 0, &ss, &f, df);
}

int est_anova_after_ss(AnovaContext* ctx, int pos, double* ss, int* df) {
    MatTypeGuard est(OBJ_EST);
    *ss = 0;
    *df = 0;
    std::vector<double> l, v;
    int k = 0, kv = 0;
    if (int rc = load_square("L", &l, &k)) return rc;
    if (int rc = load_square("VCE", &v, &kv)) return rc;
    if (k == 0 || kv != k) return 0;
    std::vector<bool> excluded(static_cast<size_t>(k), false);
    std::vector<int> unit;
    bool after = false;
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
        const AnovaTermRef t{ctx, p};
        for (int c = 0; c < t.ncells(); ++c) {
            const int o = est_anova_column_coef(ctx, t.cell_column(c));
            if (o < 0 || o >= k) continue;
            if (!after) {
                if (l[static_cast<size_t>(o) * k + o] == 0)
                    for (int i = 0; i < o; ++i)
                        if (l[static_cast<size_t>(i) * k + o] != 0) excluded[i] = true;
            } else if (v[static_cast<size_t>(o) * k + o] != 0 && !excluded[o]) {
                unit.push_back(o);
            }
        }
        if (p == pos) after = true;
    }
    const int rows = static_cast<int>(unit.size());
    if (rows >= mat_matsize()) return 908;
    if (rows == 0) {
        mem_obj_free_named("H", OBJ_EST);
        return 0;
    }
    std::vector<double> h(static_cast<size_t>(rows) * k, 0.0);
    for (int i = 0; i < rows; ++i) h[static_cast<size_t>(i) * k + unit[i]] = 1;
    if (int rc = store_h(h, rows, k)) return rc;
    double f;
    if (int rc = est_anova_wald_ss(h, rows, 0, ss, &f, df)) return rc;
    if (*df == 0) *ss = 0;
    return 0;
}
