// Starting values, the rho search and the maximization of the random-effects estimator.
#include <cmath>
#include <vector>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "estimation/est_context.h"
#include "estimation/est_model_wald.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "models/xtre.h"

namespace {

// The search tries rho = 0, 0.1, 0.2, ... while the likelihood rises, up to
// the first value not below the stop, and starts from the last rise.
constexpr double RHO_STEP = 0.1;
constexpr double RHO_STOP = 0.75;

// Loads the user matrix of starting values into b: one row of k columns.
int load_start(const XtreContext& c, int k, double* b) {
    MatTypeGuard user_type(OBJ_MATRIX);
    MatHandle h;
    mat_find(c.start_name, &h);
    int rc = 0;
    if (!h.obj || h.rows != 1 || h.cols != k) rc = err_report(ERR_SYNTAX);
    else if (k > mat_matsize()) rc = err_report(ERR_MATSIZE);
    else mat_read_all(&h, b);
    return rc;
}

// The index at which the model's mean outcome is mean: the inverse of its
// link. Missing where no finite index gives it.
double index_of_mean(int model, double mean) {
    if (model == XTRE_POISSON) return mean > 0 ? std::log(mean) : MISSING;
    if (!(mean > 0 && mean < 1)) return MISSING;
    switch (model) {
    case XTRE_PROBIT: return num_invnorm(mean);
    case XTRE_LOGIT: return std::log(mean / (1 - mean));
    default: return std::log(-std::log1p(-mean));
    }
}

}  // namespace

int est_xtre_start_constant(double* b, double* ll_rho0) {
    XtreContext& c = *g_xtre;
    *ll_rho0 = MISSING;
    if ((!c.constant && c.x_absorb.empty()) || c.n_eq != 2 || c.n_obs == 0) return 0;
    // The outcome's mean and the mean index without the constant, each
    // observation weighted by its panel's weight. Without a constant the
    // covariates that make it up are moved together: cons is then 0 and
    // the move is the whole index's.
    const double cons = c.constant ? b[c.n_cov] : 0;
    double sw = 0, sy = 0, sx = 0;
    const int panels = static_cast<int>(c.panel_first.size()) - 1;
    for (int p = 0; p < panels; ++p) {
        const int first = c.panel_first[static_cast<size_t>(p)];
        const int end = c.panel_first[static_cast<size_t>(p) + 1];
        const double w = c.weight[static_cast<size_t>(first)];
        for (int i = first; i < end; ++i) {
            const size_t u = static_cast<size_t>(i);
            const double y = c.model == XTRE_POISSON ? c.y[u] : c.sign[u] > 0 ? 1 : 0;
            sw += w;
            sy += w * y;
            sx += w * (c.xb[u] - cons);
        }
    }
    const double target = index_of_mean(c.model, sy / sw);
    const double moved = target - sx / sw;
    if (is_missing(target) || is_missing(moved) || !std::isfinite(moved) || moved == cons) return 0;
    double ll_given = 0, ll_moved = 0;
    if (int rc = est_xtre_grid_ll(&c, 0, &ll_given)) return rc;
    for (double& v : c.xb) v += moved - cons;
    if (int rc = est_xtre_grid_ll(&c, 0, &ll_moved)) return rc;
    if (ll_moved > ll_given) {
        if (c.constant) b[c.n_cov] = moved;
        else est_xtre_move_constant(c, b, moved);
        *ll_rho0 = ll_moved;
    } else {
        *ll_rho0 = ll_given;
        // The given constant fits at least as well: its index is formed again
        // from the coefficients, as it was.
        est_xtre_linear_predictor(&c, b);
    }
    return 0;
}

int est_xtre_start_offset(double* b) {
    const XtreContext& c = *g_xtre;
    if (c.n_eq != 3 || c.off_shift == 0) return 0;
    // The outcome's mean (a bound of a censored observation, the middle of
    // an interval) and the start's mean index, each observation weighted
    // by its panel's weight; the constant is moved when the index less the
    // offset's mean lies nearer the outcome.
    double sw = 0, sy = 0, sx = 0;
    const int panels = static_cast<int>(c.panel_first.size()) - 1;
    for (int p = 0; p < panels; ++p) {
        if (int rc = sys_poll_step()) return rc;
        const int first = c.panel_first[static_cast<size_t>(p)];
        const int end = c.panel_first[static_cast<size_t>(p) + 1];
        const double w = c.weight[static_cast<size_t>(first)];
        for (int i = first; i < end; ++i) {
            const size_t u = static_cast<size_t>(i);
            double y = c.y[u];
            if (c.model == XTRE_INTREG && c.code[u] == XTRE_CENS_LEFT) y = c.y2[u];
            else if (c.model == XTRE_INTREG && c.code[u] != XTRE_CENS_POINT && c.code[u] != XTRE_CENS_RIGHT)
                y = (c.y[u] + c.y2[u]) / 2;
            if (is_missing(y) || !std::isfinite(y) || is_missing(c.xb[u])) continue;
            sw += w;
            sy += w * y;
            sx += w * c.xb[u];
        }
    }
    if (!(sw > 0)) return 0;
    const double ybar = sy / sw, given = sx / sw;
    if (std::fabs(given - c.off_shift - ybar) < std::fabs(given - ybar)) est_xtre_move_constant(c, b, -c.off_shift);
    return 0;
}

void est_xtre_grid_line(double rho, double ll) {
    out_styled(STYLE_TEXT, "rho = ");
    out_styled(STYLE_RESULT, out_format_num("%4.1f", rho));
    out_styled(STYLE_TEXT, "     log likelihood = ");
    out_styled(STYLE_RESULT, out_format_num("%10.0g", ll));
    out_newline();
    out_flush();
}

int est_xtre_rho_search(MlContext* ml, double* rho_out, double ll_rho0) {
    const XtreContext& c = *g_xtre;
    double ll = ll_rho0;
    if (is_missing(ll))
        if (int rc = est_xtre_grid_ll(&c, 0, &ll)) return rc;
    if (ml->log) est_xtre_grid_line(0, ll);
    double rho = 0, previous = 0;
    do {
        previous = ll;
        rho += RHO_STEP;
        if (int rc = est_xtre_grid_ll(&c, rho, &ll)) return rc;
        if (ml->log) est_xtre_grid_line(rho, ll);
    } while (ll > previous && rho < RHO_STOP);
    *rho_out = rho - RHO_STEP;
    return g_interp.break_flag ? 1 : 0;
}

int est_xtre_fit(MlContext* ml, double* b, double* g, double* H) {
    XtreContext& c = *g_xtre;
    ml->n_obs = c.n_obs;
    if (int rc = load_start(c, ml->k, b)) return rc;
    if (c.n_eq == 3 && b[c.anc_index + 1] == 0) {
        out_styled(STYLE_ERROR, "starting value of _lnsige may not be 0\n");
        return 198;
    }
    est_xtre_coefs_to_fit(c, b);
    c.xb_current = 0;
    est_xtre_linear_predictor(&c, b);
    if (c.refine) {
        if (c.n_eq == 2) {
            double ll_rho0 = MISSING;
            if (int rc = est_xtre_start_constant(b, &ll_rho0)) return rc;
            double rho = 0;
            if (int rc = est_xtre_rho_search(ml, &rho, ll_rho0)) return rc;
            b[c.anc_index] = rho == 0 ? -XTRE_ANC_CLAMP : std::log(rho / (1 - rho));
        } else {
            c.xb_current = 1;
            if (int rc = est_xtre_start_offset(b)) return rc;
        }
    }
    c.n_floored = 0;
    mat_current_type = OBJ_EST;
    if (int rc = ml_maximize(1, ml, est_xtre_eval, b, g, H)) return rc;
    // A panel raised to the floor has lost its likelihood and with it its
    // part of the gradient: a point where one is, is no maximum the steps
    // could judge, however small the last of them. Its results are those of
    // a fit that did not converge.
    if (c.n_floored != 0 && ml->convergence != EST_CONV_ITERATE) {
        ml->convergence = EST_CONV_QUESTIONABLE;
        const int ms = mat_matsize();
        for (int i = 0; i < ml->k; ++i)
            for (int j = 0; j < ml->k; ++j) H[static_cast<size_t>(i) * ms + j] = 0;
    }
    // Without a constant, the test that the covariates are zero is taken in
    // the fit's terms: the same test in any coordinates of the covariates.
    if (!c.x_absorb.empty()) {
        const size_t ms = static_cast<size_t>(mat_matsize());
        std::vector<double> bw(b, b + c.n_cov), v(H, H + ms * ms);
        const int none[] = {-1};
        if (int rc = est_model_wald_on(&c.fit_df, &c.fit_chi2, c.n_cov, none, bw.data(), v.data())) return rc;
        c.fit_test = true;
    }
    FitUnits kept;
    est_xtre_coefs_to_data(c, ml->k, b, H, &kept);
    return est_xtre_post(ml, b, H, kept);
}
