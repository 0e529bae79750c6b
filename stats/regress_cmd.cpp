// The regress command: options, the fit by least squares or instrumental variables, replay and display.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/ts_materialize.h"
#include "data/variables.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_post.h"
#include "estimation/est_replay.h"
#include "estimation/est_results.h"
#include "estimation/est_robust.h"
#include "estimation/est_sample.h"
#include "stats/anova.h"
#include "stats/reg_fit.h"
#include "stats/reg_iv.h"
#include "stats/reg_linear.h"
#include "stats/reg_output.h"
#include "stats/stats_cmds.h"

namespace {

// The eform() title is shown in a column of this width.
constexpr int EFORM_MAX = 10;
// dof() must stay below the largest 32-bit integer.
constexpr double DOF_LIMIT = 2147483647.0;

// The options that also work on a replay.
struct DisplayOptions {
    bool beta = false;
    bool header = true;
    char eform[64] = {};
};

int read_display_options(DisplayOptions* d, RegressOptions* o) {
    o->format = static_cast<unsigned char>(syn_opt_present("format", 1, 1));
    d->beta = syn_opt_present("beta", 1, 0) == 1;
    d->header = syn_opt_present("header", 2, 1) == 1;
    if (int rc = syn_opt_level(1)) return rc;
    syn_opt_text("eform", 2, d->eform, sizeof d->eform, 0);
    if (static_cast<int>(std::strlen(d->eform)) > EFORM_MAX) d->eform[EFORM_MAX] = '\0';
    return 0;
}

int read_fit_options(RegressOptions* o, RobustRequest* robust) {
    // A dof() that is not a number stays pending and is reported as invalid.
    double dof = 0;
    if (syn_opt_numbers("dof", 3, &dof, 1, 0) == 1) {
        if (!(dof > 0) || !(dof < DOF_LIMIT)) return err_report(ERR_SYNTAX);
        o->dof = static_cast<int>(dof);
    }
    o->rssmat = static_cast<unsigned char>(syn_opt_present("rssmat", 6, 0) == 1);
    o->bmat = static_cast<unsigned char>(syn_opt_present("bmat", 4, 0) == 1);
    o->means = static_cast<unsigned char>(syn_opt_present("means", 1, 0) == 1);
    syn_weight_analytic(WGT_AWEIGHT, 2);
    o->has_constant = static_cast<unsigned char>(syn_opt_present("constant", 1, 1) == 1);
    o->hascons = static_cast<unsigned char>(syn_opt_present("hascons", 1, 0) == 1);
    o->mse1 = static_cast<unsigned char>(syn_opt_present("mse1", 2, 0) == 1);
    o->tsscons = static_cast<unsigned char>(syn_opt_present("tsscons", 7, 0) == 1);
    if (o->tsscons) o->rssmat = 1;
    if (g_parsed.nvars < 2 && !o->has_constant) return err_report(ERR_TOO_FEW_VARS);
    if (o->hascons) o->has_constant = 1;
    syn_opt_text("depname", 3, o->depname, sizeof o->depname, 1);
    RobustOptions& ro = robust->options;
    if (int rc = est_robust_options(&ro, 2, 1, 5, "score")) return rc;
    // HC2 and HC3 are read only without instruments and clusters: given
    // there, they are left pending and reported as invalid.
    if (g_parsed.ngroups == 0 && ro.cluster_var == 0) {
        ro.hc2 = static_cast<unsigned char>(syn_opt_present("hc2", 3, 0) == 1);
        robust->hc3 = static_cast<unsigned char>(syn_opt_present("hc3", 3, 0) == 1);
        if (ro.hc2 || robust->hc3) ro.robust = 1;
    }
    return 0;
}

// Makes variable v (and those before it) outlive the command.
void keep_variable(int v) {
    if (v > g_committed_vars) dat_set_committed(v);
}

// Fits and posts; e(cmd), e(depvar) and the estimation kind after success.
int fit_and_post(EstFit* est, RegressOptions* o, RobustRequest* robust) {
    if (robust->options.robust && g_parsed.weight_given && g_parsed.wkind == WGT_IWEIGHT)
        return err_report(ERR_IWEIGHT_ROBUST);
    if (int rc = est_robust_score_var(&robust->options, 1)) return rc;
    const bool iv = g_parsed.ngroups > 0;
    if (iv)
        if (int rc = reg_iv_prepare(o->has_constant)) return rc;
    const bool ops = reg_capture_elements();
    if (int rc = ts_materialize_varlist()) return rc;
    // The varlist, its operators materialized, becomes the model the fit
    // passes on, with the weight kind the robust options fit.
    est->model = est_model_from_command();
    est_robust_weights(robust->options, &est->model);
    bool fit_failed = false;
    RobustRequest* r = robust->options.robust ? robust : nullptr;
    int rc = iv ? reg_iv(est, o, r, &fit_failed) : reg_ols(est, o, r, &fit_failed);
    if (rc) return fit_failed ? est_by_rc(rc) : rc;
    if (!o->depname[0]) {
        const RegElement& dep = g_reg_elements[0];
        std::snprintf(o->depname, sizeof o->depname, "%s%s%s", dep.ts, dep.ts[0] ? "." : "",
                      dep.name);
    }
    if ((rc = est_set_cmd_depvar_text("regress", o->depname)) != 0) return rc;
    g_est_kind = r ? EST_REGRESS_ROBUST : EST_REGRESS;
    // A score variable named by score() stays after the command.
    if (robust->options.score_given) keep_variable(robust->options.score_var);
    if (ops || std::strchr(o->depname, '.')) g_est_ts_names = 1;
    return 0;
}

}  // namespace

int cmd_regress(int) {
    res_clear_r_result();
    EstFit est;
    if (int rc = est_esample_reset(&est.sample)) return rc;
    var_add_scratch(0, 0);
    g_accept.tsops = 0;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT | WGT_IWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    const bool fitting = g_parsed.varlist_given != 0;
    if (!fitting && g_flags.by_state) return err_report(ERR_NOT_WITH_BY);
    if (fitting && g_flags.by_state) syn_opts_reset();

    DisplayOptions d;
    RegressOptions o;
    RobustRequest robust;
    if (int rc = read_display_options(&d, &o)) return rc;
    if (fitting)
        if (int rc = read_fit_options(&o, &robust)) return rc;
    if (int rc = syn_opts_check()) return rc;

    if (fitting) {
        // A group of by without (enough) observations ends here with 0.
        const int rc = fit_and_post(&est, &o, &robust);
        if (rc || g_est_kind == EST_NONE) return rc;
    }
    if (g_est_kind != EST_REGRESS && g_est_kind != EST_ANOVA && g_est_kind != EST_REGRESS_ROBUST)
        return err_report(ERR_NO_ESTIMATES);
    return est_display_at_level(g_parsed.level, [&] {
        return reg_display(nullptr, d.beta, d.header, d.eform, g_est_kind == EST_ANOVA ? est_anova_saved_label : nullptr);
    });
}
