// Analysis of variance: the fit that turns the cross-products into the saved model, its generalized inverse and estimable functions.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "data/variables.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "estimation/est_context.h"
#include "estimation/est_post.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "data/num_sums.h"
#include "matrix/mat_store.h"
#include "matrix/num_sweep.h"
#include "stats/anova.h"

namespace {

// Near-integers of G X'X become integers and tiny values 0, so that the
// estimable-function basis has exact zeros where columns are dropped.
double round_near_integer(double m) {
    if (m == 0) return 0;
    const double a = std::fabs(m);
    if (a >= 32000) return m;
    const double r = std::floor(a + 0.5);
    if ((r != 0 && std::fabs(a - r) / r < 1e-7) || (r == 0 && a < 1e-7)) return m < 0 ? -r : r;
    return m;
}

int fail() { return est_clear(false); }

// A column summed about a shift: the raw column is it plus shift times the
// column `base`, the cell of the factors it is crossed with (the
// constant's, column 1, for a covariate alone).
struct ShiftedColumn {
    int column;
    int base;
    double shift;
};

// Raw cross-products of row `row` with every column 0..n-1 from those
// about the shifts.
std::vector<double> raw_row(const double* a, int ms, int n, int row, const std::vector<ShiftedColumn>& shifted) {
    const double* r0 = a + static_cast<int64_t>(row) * ms;
    std::vector<double> r(r0, r0 + n);
    for (const ShiftedColumn& s : shifted) r[s.column] += s.shift * r0[s.base];
    return r;
}

// The k x k matrices G (the generalized inverse, row stride ms) and M = G
// X'X and the coefficients b over columns f.. from the coordinates about
// the shifts to raw ones.
// A base column that was dropped is expressed in the kept ones: u, its
// column of M, so that the raw column is the shifted one plus shift times
// the kept columns weighted by u; then, with T = I - shift u e_c',
// G becomes T G T', M becomes T M (I + shift u e_c') and b becomes T b;
// dropped columns keep zero rows.
void unshift(double* g, int64_t ms, std::vector<double>* m, double* b, int f, int k,
             const std::vector<ShiftedColumn>& shifted) {
    std::vector<std::vector<double>> us;
    for (const ShiftedColumn& s : shifted) {
        std::vector<double> u(static_cast<size_t>(k));
        for (int q = 0; q < k; ++q) u[q] = (*m)[static_cast<size_t>(q) * k + s.base - f];
        us.push_back(std::move(u));
    }
    double* mm = m->data();
    for (size_t n = 0; n < shifted.size(); ++n) {
        const int c = shifted[n].column - f;
        const double h = shifted[n].shift;
        const std::vector<double>& u = us[n];
        for (int q = 0; q < k; ++q) mm[q * k + c] += h * u[q];
        for (int q = 0; q < k; ++q) {
            if (u[q] == 0) continue;
            b[q] -= h * u[q] * b[c];
            for (int j = 0; j < k; ++j) mm[q * k + j] -= h * u[q] * mm[c * k + j];
            for (int j = 0; j < k; ++j) g[q * ms + j] -= h * u[q] * g[c * ms + j];
        }
        for (int q = 0; q < k; ++q) {
            if (u[q] == 0) continue;
            for (int i = 0; i < k; ++i) g[i * ms + q] -= h * u[q] * g[i * ms + c];
        }
    }
}

// The columns of the term at pos that hold a shifted covariate, each with
// its base: the cell of the term of the other (factor) variables with the
// same levels, or the constant.
void shifted_columns(AnovaContext* ctx, int pos, const std::vector<double>& shift, std::vector<ShiftedColumn>* out) {
    const AnovaTermRef t{ctx, pos};
    int held = -1;
    std::vector<int> rest;
    for (int k = 0; k < t.nvars(); ++k) {
        if (held < 0 && shift[t.slot(k)] != 0) held = k;
        else rest.push_back(t.slot(k));
    }
    if (held < 0) return;
    if (rest.empty()) {
        out->push_back({t.cell_column(0), 1, shift[t.slot(held)]});
        return;
    }
    const AnovaTermRef b{ctx, est_anova_factor_term(ctx, rest, t.number())};
    for (int c = 0; c < t.ncells(); ++c)
        for (int e = 0; e < b.ncells(); ++e) {
            bool same = true;
            for (int i = 0; i < b.nvars() && same; ++i)
                for (int k = 0; k < t.nvars(); ++k)
                    if (k != held && t.slot(k) == b.slot(i)) same = same && t.cell_level(c, k) == b.cell_level(e, i);
            if (!same) continue;
            out->push_back({t.cell_column(c), b.cell_column(e), shift[t.slot(held)]});
            break;
        }
}

int save(AnovaContext* ctx, const AnovaOptions& opt, double* a, const std::vector<ShiftedColumn>& shifted,
         std::vector<double>* b) {
    const int ms = mat_matsize();
    res_clear_e();
    const int f = ctx->has_cons ? 1 : 2;
    const int l = ctx->ncols + 1;
    const int k = l - f + 1;

    std::vector<char> names(static_cast<size_t>(ctx->nvars) * EST_NAME_SIZE + 1, '\0');
    for (int s = 0; s < ctx->nvars; ++s)
        std::strncpy(&names[static_cast<size_t>(s) * EST_NAME_SIZE], var_name(ctx->vars[s]), EST_NAME_SIZE - 1);
    if (!mem_obj_create("vn", mat_current_type, ctx->nvars, names.data(), ctx->nvars * EST_NAME_SIZE)) return fail();
    if (!mem_obj_create("anova", OBJ_EST, k, ctx, sizeof(AnovaContext))) return fail();

    RegressResults r{};
    r.sum_y = a[1 * ms + 0];
    r.syy = a[0];
    r.sum_w = a[1 * ms + 1];
    r.n_kept = k;
    r.stepwise = -1;
    std::memcpy(r.depname, ctx->depname, sizeof r.depname - 1);
    r.has_constant = ctx->has_cons;
    r.aweighted = opt.weighted && !opt.fweights ? 1 : 0;
    if (!mem_obj_create("regress", OBJ_EST, k, &r, sizeof r)) return fail();

    const std::vector<double> sums = raw_row(a, ms, l + 1, 1, shifted);
    const std::vector<double> xty = raw_row(a, ms, l + 1, 0, shifted);
    const std::vector<double> xty_shifted(a, a + l + 1);
    if (!mat_store_row("mns", sums.data(), f, l) || !mat_store_row("xTy", xty.data(), f, l)) return fail();
    if (!mat_store_sym("L", a, f, l)) return fail();

    // Columns swept in order with the alternative relative tolerance: a
    // column that the earlier ones determine is dropped.
    const int saved_pivot = g_set.pivot;
    const double saved_tol = g_set.tol1;
    g_set.pivot = 0;
    g_set.tol1 = g_set.tol2;
    const int rc = num_sweep_inv(a, f, l, -1);
    g_set.pivot = saved_pivot;
    g_set.tol1 = saved_tol;
    if (rc) {
        est_clear(false);
        return rc;
    }

    // M = G X'X, G from the swept block and X'X from "L", both about the
    // shifts; M, G and the saved results then in raw terms.
    std::vector<double> xtx(static_cast<size_t>(ms) * ms);
    if (mat_load("L", xtx.data())) return fail();
    std::vector<double> m(static_cast<size_t>(k) * k);
    for (int i = 0; i < k; ++i) {
        if (int brk = sys_poll_step()) {
            est_clear(false);
            return brk;
        }
        const double* g = a + static_cast<int64_t>(f + i) * ms + f;
        for (int j = 0; j < k; ++j) {
            double s = 0;
            for (int q = 0; q < k; ++q) s += g[q] * xtx[static_cast<size_t>(q) * ms + j];
            m[static_cast<size_t>(i) * k + j] = round_near_integer(s);
        }
    }
    if (!shifted.empty()) {
        // The coefficients about the shifts, then raw: those from the raw
        // variance and X'y would lose the digits the shift cancels.
        b->assign(static_cast<size_t>(k), 0.0);
        for (int i = 0; i < k; ++i) {
            NumLongSum s;
            for (int j = 0; j < k; ++j) s.add(a[static_cast<int64_t>(f + i) * ms + f + j] * xty_shifted[f + j]);
            (*b)[i] = s.total();
        }
        unshift(a + static_cast<int64_t>(f) * ms + f, ms, &m, b->data(), f, k, shifted);
        for (double& x : m) x = round_near_integer(x);
    }
    if (!mat_store_sym("VCE", a, f, l)) return fail();
    if (!mat_store_strided("L", MAT_SPARSE, m.data(), k, 0, k - 1, 0, k - 1)) return fail();
    if (g_interp.break_flag) return fail();
    return 0;
}

}  // namespace

int est_anova_fit(AnovaContext* ctx, const AnovaOptions& opt, std::vector<double>* b) {
    b->clear();
    const int ms = mat_matsize();
    std::vector<double> a;
    try {
        a.assign(static_cast<size_t>(ms) * ms, 0.0);
    } catch (const std::bad_alloc&) {
        return ERR_WORK_ALLOC;
    }
    AnovaSample sample;
    if (int rc = est_anova_design(ctx, opt, a.data(), &sample)) {
        // Sums that overflowed leave no earlier results looking like this fit's.
        if (rc == 1400) est_clear(false);
        return rc;
    }
    est_anova_levels(ctx);
    if (opt.detail)
        if (est_anova_detail(ctx, false)) return 1;
    est_anova_permute(ctx, a.data());
    std::vector<ShiftedColumn> shifted;
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p))
        shifted_columns(ctx, p, sample.shift, &shifted);
    MatTypeGuard est_type(OBJ_EST);
    int rc = save(ctx, opt, a.data(), shifted, b);
    if (!rc && opt.nrepeated) {
        rc = est_anova_repeated(ctx, opt, sample);
        if (rc) est_clear(false);
    }
    return rc;
}
