// Starting values, the rho search and the maximization of the random-effects estimator.
#include <cmath>
#include <vector>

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

}  // namespace

void est_xtre_grid_line(double rho, double ll) {
    out_styled(STYLE_TEXT, "rho = ");
    out_styled(STYLE_RESULT, out_format_num("%4.1f", rho));
    out_styled(STYLE_TEXT, "     log likelihood = ");
    out_styled(STYLE_RESULT, out_format_num("%10.0g", ll));
    out_newline();
    out_flush();
}

int est_xtre_rho_search(MlContext* ml, double* rho_out) {
    const XtreContext& c = *g_xtre;
    double ll = 0;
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
            double rho = 0;
            if (int rc = est_xtre_rho_search(ml, &rho)) return rc;
            b[c.anc_index] = rho == 0 ? -XTRE_ANC_CLAMP : std::log(rho / (1 - rho));
        } else {
            c.xb_current = 1;
        }
    }
    c.n_floored = 0;
    mat_current_type = OBJ_EST;
    if (int rc = ml_maximize(1, ml, est_xtre_eval, b, g, H)) return rc;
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
