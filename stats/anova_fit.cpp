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

int save(AnovaContext* ctx, const AnovaOptions& opt, double* a) {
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

    if (!mat_store_row("mns", a + ms, f, l) || !mat_store_row("xTy", a, f, l)) return fail();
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
    if (!mat_store_sym("VCE", a, f, l)) return fail();

    // M = G X'X, G from the swept block and X'X from "L".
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
    MatTypeGuard est_type(OBJ_EST);
    int rc = save(ctx, opt, a.data());
    if (!rc && opt.nrepeated) {
        rc = est_anova_repeated(ctx, opt, sample);
        if (rc) est_clear(false);
    }
    return rc;
}
