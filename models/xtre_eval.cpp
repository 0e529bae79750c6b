// The likelihood evaluator of the random-effects estimator: linear predictor, panels and the walk over them.
#include <cstring>

#include "data/missing.h"
#include "engine/interp.h"
#include "estimation/est_context.h"
#include "matrix/mat_store.h"
#include "models/xtre.h"

XtreContext* g_xtre = nullptr;

void est_xtre_linear_predictor(XtreContext* ctx, const double* b) {
    const int K = ctx->anc_index;
    const double* x = ctx->x.data();
    const bool offset = !ctx->offset.empty();
    for (int i = 0; i < ctx->n_obs; ++i) {
        const double* xi = x + static_cast<size_t>(i) * K;
        double s = offset ? ctx->offset[static_cast<size_t>(i)] : 0;
        for (int j = 0; j < K; ++j) s += b[j] * xi[j];
        ctx->xb[static_cast<size_t>(i)] = s;
    }
}

void est_xtre_panels(XtreContext* ctx, const std::vector<double>& panel_values) {
    ctx->panel_first.clear();
    for (int i = 0; i < ctx->n_obs; ++i)
        if (i == 0 || panel_values[static_cast<size_t>(i)] != panel_values[static_cast<size_t>(i) - 1])
            ctx->panel_first.push_back(i);
    ctx->panel_first.push_back(ctx->n_obs);
}

int est_xtre_panel_end(const XtreContext* ctx, int first) {
    // The panel starts are ascending: the first one beyond first ends it.
    const auto& p = ctx->panel_first;
    size_t lo = 0, hi = p.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (p[mid] <= first) lo = mid + 1;
        else hi = mid;
    }
    return (lo < p.size() ? p[lo] : ctx->n_obs) - 1;
}

int est_xtre_eval(MlContext* ml, const double* b_in, double* objective, double* g, double* H,
                  int want_derivs) {
    XtreContext& c = *g_xtre;
    const int k = ml->k;
    const int ms = mat_matsize();
    // The maximizer passes its own coefficient vector: the clamp below is
    // meant to stay in it, so that the next step starts from the point
    // that was evaluated.
    double* b = const_cast<double*>(b_in);
    if (want_derivs) {
        for (int i = 0; i < k; ++i) {
            g[i] = 0;
            std::memset(H + static_cast<size_t>(i) * ms, 0, sizeof(double) * static_cast<size_t>(k));
        }
    }
    if (c.n_eq == 2) {
        double& a = b[k - 1];
        if (a <= -XTRE_ANC_CLAMP) a = -XTRE_ANC_CLAMP;
        if (a >= XTRE_ANC_CLAMP) a = XTRE_ANC_CLAMP;
    } else if (b[k - 1] == 0) {
        // A zero observation-error deviation has no likelihood: the point
        // is invalid, and the maximizer steps back from it.
        *objective = MISSING;
        return 0;
    }
    if (c.xb_current || c.n_eq == 3) est_xtre_linear_predictor(&c, b);
    double ll = 0;
    c.n_floored = 0;
    const int panels = static_cast<int>(c.panel_first.size()) - 1;
    for (int p = 0; p < panels; ++p) {
        if (int bk = sys_poll_step()) return bk;
        const int first = c.panel_first[static_cast<size_t>(p)];
        const int last = c.panel_first[static_cast<size_t>(p) + 1] - 1;
        if (int rc = c.panel_ll(first, last, b, want_derivs, &ll, g, H)) return rc;
    }
    *objective = -ll;
    c.xb_current = 1;
    if (want_derivs)
        for (int i = 0; i < k; ++i)
            for (int j = i + 1; j < k; ++j) H[static_cast<size_t>(j) * ms + i] = H[static_cast<size_t>(i) * ms + j];
    return g_interp.break_flag ? 1 : 0;
}
