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
// constant's column (column 1).
struct ShiftedColumn {
    int column;
    double shift;
};

// Raw cross-products of row `row` with every column 0..n-1 from those
// about the shifts.
std::vector<double> raw_row(const double* a, int ms, int n, int row, const std::vector<ShiftedColumn>& shifted) {
    std::vector<double> r(a + static_cast<int64_t>(row) * ms, a + static_cast<int64_t>(row) * ms + n);
    for (const ShiftedColumn& s : shifted) r[s.column] += s.shift * a[static_cast<int64_t>(row) * ms + 1];
    return r;
}

// A k x k matrix p (row stride ms) over columns f.. whose column 1 is the
// constant, from the coordinates about the shifts to the raw ones: the
// rows times the shift are taken from the constant's row (as a
// coefficient's are), and with `both` the columns too (a variance);
// otherwise the columns are added to the constant's (as a basis of
// columns is).
void unshift(double* p, int64_t ms, int f, int k, const std::vector<ShiftedColumn>& shifted, bool both) {
    const int one = 1 - f;
    for (const ShiftedColumn& s : shifted) {
        const int c = s.column - f;
        if (both) {
            for (int j = 0; j < k; ++j) p[one * ms + j] -= s.shift * p[c * ms + j];
            for (int i = 0; i < k; ++i) p[i * ms + one] -= s.shift * p[i * ms + c];
        } else {
            for (int i = 0; i < k; ++i) p[i * ms + c] += s.shift * p[i * ms + one];
            for (int j = 0; j < k; ++j) p[one * ms + j] -= s.shift * p[c * ms + j];
        }
    }
}

int save(AnovaContext* ctx, const AnovaOptions& opt, double* a, const std::vector<ShiftedColumn>& shifted) {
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
        if (int b = sys_poll_step()) {
            est_clear(false);
            return b;
        }
        const double* g = a + static_cast<int64_t>(f + i) * ms + f;
        for (int j = 0; j < k; ++j) {
            double s = 0;
            for (int q = 0; q < k; ++q) s += g[q] * xtx[static_cast<size_t>(q) * ms + j];
            m[static_cast<size_t>(i) * k + j] = round_near_integer(s);
        }
    }
    if (!shifted.empty()) {
        unshift(m.data(), k, f, k, shifted, false);
        for (double& x : m) x = round_near_integer(x);
        unshift(a + static_cast<int64_t>(f) * ms + f, ms, f, k, shifted, true);
    }
    if (!mat_store_sym("VCE", a, f, l)) return fail();
    if (!mat_store_strided("L", MAT_SPARSE, m.data(), k, 0, k - 1, 0, k - 1)) return fail();
    if (g_interp.break_flag) return fail();
    return 0;
}

}  // namespace

int est_anova_fit(AnovaContext* ctx, const AnovaOptions& opt) {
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
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
        const AnovaTermRef t{ctx, p};
        if (t.nvars() == 1 && t.ncells() == 1 && sample.shift[t.slot(0)] != 0)
            shifted.push_back({t.cell_column(0), sample.shift[t.slot(0)]});
    }
    MatTypeGuard est_type(OBJ_EST);
    int rc = save(ctx, opt, a.data(), shifted);
    if (!rc && opt.nrepeated) {
        rc = est_anova_repeated(ctx, opt, sample);
        if (rc) est_clear(false);
    }
    return rc;
}
