// _XTRENORM: the command of the random-effects quadrature estimator, its sample and its posted results.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/columns.h"
#include "data/dataset.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_context.h"
#include "estimation/est_iter_options.h"
#include "estimation/est_ml_record.h"
#include "estimation/est_ml_stats.h"
#include "estimation/est_model_wald.h"
#include "estimation/est_post.h"
#include "estimation/est_results.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"
#include "matrix/num_finite.h"
#include "models/models_cmds.h"
#include "models/xtre.h"

namespace {

// The most quadrature points taken: the rule's rows are allocated by this
// count, and the Newton search of the roots stops converging (801) well
// below it, near 180 points.
constexpr int QUAD_MAX = 1000;
constexpr int QUAD_DEFAULT = 8;

struct ModelRow {
    const char* word;
    int minimum;
    XtreModel model;
    int ancillary;
    XtrePanelLl panel_ll;
    const char* cmd;
};

const ModelRow MODELS[] = {
    {"probit", 3, XTRE_PROBIT, 1, est_xtre_probit_ll, "xtprobit"},
    {"logit", 4, XTRE_LOGIT, 1, est_xtre_logit_ll, "xtlogit"},
    {"poisson", 3, XTRE_POISSON, 1, est_xtre_poisson_ll, "xtpoiss"},
    {"cloglog", 3, XTRE_CLOGLOG, 1, est_xtre_cloglog_ll, "xtclog"},
    {"regress", 3, XTRE_REGRESS, 2, est_xtre_regress_ll, "xtreg"},
    {"intreg", 3, XTRE_INTREG, 2, est_xtre_intreg_ll, "xtintreg"},
};

const ModelRow& model_row(int model) {
    for (const ModelRow& r : MODELS)
        if (r.model == model) return r;
    return MODELS[0];
}

// Points g_xtre at the command's context for as long as it runs.
struct ContextScope {
    explicit ContextScope(XtreContext* c) { g_xtre = c; }
    ~ContextScope() { g_xtre = nullptr; }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
};

// Reads the options of a run with a varlist. 0 or the code to return.
int read_options(XtreContext* c, MlContext* ml) {
    ml->log = 1;
    if (int rc = est_iter_options(ml, EST_ITER_ABBREVS)) return rc;
    c->offset_var = ml->offset_var;
    c->constant = syn_opt_present("constant", 3, 1) ? 1 : 0;
    int v = 0;
    if (syn_opt_varlist("i", 1, &v, 1) != 1) return 101;
    c->panel_var = v;
    if (syn_opt_varlist("w", 1, &v, 1) != 1) return 101;
    c->weight_var = v;
    if (!*syn_opt_string("b", 1, c->start_name, sizeof c->start_name)) return 110;
    c->quad_n = syn_opt_int("quad", 4, QUAD_DEFAULT);
    if (c->quad_n < 1 || c->quad_n > QUAD_MAX) {
        out_styled_printf(STYLE_ERROR, "quad() must be between 1 and %d\n", QUAD_MAX);
        return 198;
    }
    double ll0 = 0;
    if (syn_opt_numbers("ll_0", 3, &ll0, 1, 0) == 1) {
        c->ll0_given = 1;
        c->ll0 = ll0;
    }
    c->display = syn_opt_present("display", 4, 1) ? 1 : 0;
    int models = 0;
    for (const ModelRow& r : MODELS) {
        if (syn_opt_present(r.word, r.minimum, 0) != 1) continue;
        ++models;
        c->model = r.model;
    }
    if (models > 1) return 198;
    if (models == 0) return 197;
    c->refine = syn_opt_present("refine", 6, 1) ? 1 : 0;
    if (c->model == XTRE_INTREG) {
        if (syn_opt_varlist("cvar", 4, &v, 1) != 1) return 101;
        c->cens_var = v;
    }
    return 0;
}

// The cells of variable v over the sample, a block at a time.
std::vector<double> read_column(const DatRun& run, int v) {
    std::vector<double> out(static_cast<size_t>(run.count));
    dat_read_column(run, v, out.data());
    return out;
}

// Copies the sample into the context's arrays. 0, or 459 after a message
// when an interval's upper bound lies below its lower bound.
int read_sample(XtreContext* c) {
    const DatRun run = dat_run(c->first_obs, c->n_obs);
    const size_t n = static_cast<size_t>(c->n_obs);
    const int K = c->anc_index;
    c->y = read_column(run, c->depvar);
    if (c->model == XTRE_INTREG) {
        c->y2 = read_column(run, g_parsed.vars[1]);
        const std::vector<double> cens = read_column(run, c->cens_var);
        c->code.resize(n);
        for (size_t i = 0; i < n; ++i) {
            // Codes are the integer part; a missing code is an interval.
            const double t = std::trunc(cens[i]);
            c->code[i] = std::fabs(t) < 1e9 ? static_cast<int>(t) : 0;
        }
        // Only an interval uses both bounds.
        for (size_t i = 0; i < n; ++i) {
            if (c->code[i] >= 1 && c->code[i] <= 3) continue;
            if (c->y2[i] < c->y[i]) {
                out_styled_printf(STYLE_ERROR,
                                  "upper bound below lower bound in observation %d\n",
                                  c->first_obs + static_cast<int>(i));
                return 459;
            }
        }
    } else if (c->model == XTRE_POISSON) {
        // ln y!, constant over the fit, is held where intreg keeps its
        // upper bound.
        c->y2.resize(n);
        for (size_t i = 0; i < n; ++i) c->y2[i] = num_lngamma(c->y[i] + 1);
    }
    if (c->n_eq == 2) {
        c->sign.resize(n);
        for (size_t i = 0; i < n; ++i) c->sign[i] = c->y[i] == 0 ? -1 : 1;
    }
    c->x.assign(n * static_cast<size_t>(K), 1.0);
    for (int j = 0; j < c->n_cov; ++j) {
        const std::vector<double> col = read_column(run, c->cov_vars[static_cast<size_t>(j)]);
        for (size_t i = 0; i < n; ++i) c->x[i * static_cast<size_t>(K) + static_cast<size_t>(j)] = col[i];
    }
    if (c->offset_var > 0) c->offset = read_column(run, c->offset_var);
    c->weight = read_column(run, c->weight_var);
    est_xtre_panels(c, read_column(run, c->panel_var));
    if (int rc = est_xtre_units(c)) return rc;
    c->xb.assign(n, 0);
    return 0;
}

// Allocates the work arrays of the fit and runs it.
int est_xtre_fit_alloc(MlContext* ml) {
    const size_t ms = static_cast<size_t>(mat_matsize());
    std::unique_ptr<double[]> b(new (std::nothrow) double[ms]());
    std::unique_ptr<double[]> g(new (std::nothrow) double[ms]());
    std::unique_ptr<double[]> H(new (std::nothrow) double[ms * ms]());
    if (!b || !g || !H) return ERR_WORK_ALLOC;
    return est_xtre_fit(ml, b.get(), g.get(), H.get());
}

int est_xtre_setup(MlContext* ml, XtreContext* c) {
    const int n_bounds = c->model == XTRE_INTREG ? 2 : 1;
    if (g_parsed.nvars < n_bounds) return err_report(ERR_TOO_FEW_VARS);
    c->depvar = g_parsed.vars[0];
    c->n_cov = g_parsed.nvars - n_bounds;
    for (int j = 0; j < c->n_cov; ++j) c->cov_vars.push_back(g_parsed.vars[n_bounds + j]);
    if (c->n_obs < c->n_cov + c->constant) {
        if (c->n_obs == 0) err_report(ERR_NO_OBS_NOTE);
        else err_report(ERR_INSUFFICIENT_OBS);
        return 2000;
    }
    const ModelRow& row = model_row(c->model);
    c->n_eq = 1 + row.ancillary;
    c->panel_ll = row.panel_ll;
    const int k = c->n_cov + c->constant + row.ancillary;
    c->anc_index = k - row.ancillary;
    if (k > mat_matsize()) return err_report(ERR_MATSIZE);
    if (int rc = read_sample(c)) return rc;
    // A robust variance computed after the fit weighs by the panel weight.
    ml->sample.weight = c->weight_var;
    for (int i = 0; i < c->n_obs; ++i) dat_set_byte(ml->sample.marker, c->first_obs + i, 1);
    if (c->model != XTRE_REGRESS)
        if (int rc = est_xtre_gh_rule(c)) return rc;
    // Per node and coefficient the cross sums, then the gradient and
    // Hessian sums of a panel, then two rows of node constants.
    const size_t p = static_cast<size_t>(k);
    c->node_prod.assign(static_cast<size_t>(c->quad_n), 0);
    c->cross.assign((static_cast<size_t>(c->quad_n) + 1 + p) * p + 2 * static_cast<size_t>(c->quad_n), 0);

    res_clear_e();
    ml->kind = EST_XTRENORM;
    ml->has_constant = c->constant;
    ml->n_ancillary = row.ancillary;
    ml->k = k;
    ml->k_all = k;
    ml->n_regressors = c->n_cov;
    ml->n_obs = c->n_obs;
    tok_copy_bounded(ml->depvar, var_name(c->depvar), sizeof ml->depvar);
    c->xb_current = 0;
    return est_xtre_fit_alloc(ml);
}

}  // namespace

int est_xtre_post(MlContext* ml, double* b, double* H, const FitUnits& kept) {
    const XtreContext& c = *g_xtre;
    const int k = ml->k;
    // Panel sums that overflowed leave a likelihood or coefficients that
    // cannot be shown: refused, and the caller clears e().
    if (int rc = num_require_finite(&ml->ll, 1, 1, 1)) return rc;
    if (int rc = num_require_finite(b, 1, k, k)) return rc;
    if (int rc = num_require_finite(H, k, k, mat_matsize())) return rc;
    // Stopped at the iteration limit, or short of a maximum that the steps
    // could not reach: the results are posted with the note.
    if (est_conv_failed(ml->convergence)) {
        OutStyleGuard style(STYLE_INPUT);
        out_text("convergence not achieved\n");
    }
    ml->ll_0 = MISSING;
    est_clear(false);
    std::string names;
    auto add_name = [&](const char* name) {
        char slot[EST_NAME_SIZE] = {};
        tok_copy_bounded(slot, name, EST_NAME_SIZE);
        names.append(slot, EST_NAME_SIZE);
    };
    for (int v : c.cov_vars) add_name(var_name(v));
    if (c.constant) add_name("_cons");
    if (c.n_eq == 2) {
        add_name("_atanrho");
    } else {
        add_name("_lnsigu");
        add_name("_lnsige");
    }
    if (!mem_obj_create("varname", OBJ_EST, k, names.data(), static_cast<int>(names.size())) ||
        !mat_store_row("_b", b, 0, k - 1) || !mat_store_sym("VCE", H, 0, k - 1))
        return est_clear(false);
    // The variance in the fit's terms, for the predictions' errors.
    if (kept.k > 0 && est_fit_units_store(kept)) return est_clear(false);
    if (int rc = ml_record_save(EST_ML_RECORD, *ml, nullptr, nullptr, 0)) return rc;
    int df = 0;
    double chi2 = 0;
    if (c.fit_test) {
        df = c.fit_df;
        chi2 = c.fit_chi2;
    } else if (int rc = est_model_wald(&df, &chi2, c.n_cov, false, b, H)) {
        return rc;
    }
    int rc = 0;
    if (c.ll0_given) {
        ml->ll_0 = c.ll0;
        rc = est_post_ml_stats(false, c.n_obs, c.ll0, ml->ll, df, -1, MISSING, c.offset_var);
    } else {
        rc = est_post_ml_stats(true, c.n_obs, MISSING, ml->ll, df, -1, chi2, c.offset_var);
    }
    if (rc) return rc;
    if (c.n_floored != 0)
        if (int r = res_post_e_scalar("N_cd", c.n_floored)) return r;
    if (int r = est_set_cmd_depvar(model_row(c.model).cmd, c.depvar)) return r;
    g_est_kind = EST_XTRENORM;
    g_est_ts_names = 0;
    return g_interp.break_flag ? 1 : 0;
}

int cmd__xtrenorm(int) {
    res_clear_r_result();
    MlContext ml{};
    if (int rc = est_esample_reset(&ml.sample)) return rc;
    XtreContext ctx;
    ContextScope scope(&ctx);
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.ifcond = ACCEPT_NOT;
    if (int rc = syn_parse_std()) return rc;
    if (int rc = syn_opt_level(1)) return rc;
    const bool varlist = g_parsed.varlist_given && g_parsed.nvars > 0;
    if (varlist)
        if (int rc = read_options(&ctx, &ml)) return rc;
    if (int rc = syn_opts_check()) return rc;
    if (!varlist) return g_interp.break_flag ? 1 : 0;

    ctx.first_obs = g_parsed.first;
    ctx.n_obs = g_ds.nobs > 0 ? g_parsed.last - g_parsed.first + 1 : 0;
    if (ctx.n_obs < 0) ctx.n_obs = 0;
    if (int rc = est_xtre_setup(&ml, &ctx)) {
        est_clear(false);
        return est_by_rc(rc);
    }
    if (g_interp.break_flag) return 1;
    // A fit that ended short of a maximum before the iteration limit keeps
    // its results and the note, and fails as the other estimators'
    // unconverged fits do; at the limit the results are what was asked for.
    if (est_conv_failed(ml.convergence) && ml.iterations < ml.iterate) return ERR_NO_CONVERGENCE;
    return 0;
}
