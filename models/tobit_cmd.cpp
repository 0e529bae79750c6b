// The tobit and cnreg commands: limits and censoring, the constant-only start, the fit, posting and the observation summary.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_driver.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_iter_options.h"
#include "estimation/est_ml_record.h"
#include "estimation/est_ml_stats.h"
#include "estimation/est_model.h"
#include "estimation/est_post.h"
#include "estimation/est_replay.h"
#include "estimation/est_results.h"
#include "estimation/est_sample.h"
#include "estimation/est_table.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "models/ml_fit.h"
#include "models/models_cmds.h"
#include "models/tobit.h"

namespace {

// Whether a fit of the command did not converge, across the groups of one by.
EstUnconverged s_unconverged;

// The code of a constant-only fit that did not converge.
constexpr int CONS_ONLY_FAILED = 9477;

struct TobitRun {
    MlContext* ctx;
    TobitLimits* lim;
    MlWork* w;
};

bool analytic_weights(const EstModel& model) { return model.weight_given && model.wkind == WGT_AWEIGHT; }

// The objective at b without derivatives; missing on a failure.
double objective(const TobitRun& r, const double* b) {
    double f = MISSING;
    if (est_tobit_eval(r.ctx, b, &f, r.w->g.data(), r.w->H.data(), 0)) return MISSING;
    return f;
}

// Moves b[i] by step, then by twice as much again and so on while the
// objective goes down; the other direction when the first step does not
// help. Keeps the last improving point.
void search_cons(const TobitRun& r, double* b, double* f) {
    const double step = std::fabs(b[0]) / 2;
    if (step == 0) return;
    for (double dir : {1.0, -1.0}) {
        double delta = dir * step;
        bool moved = false;
        for (;;) {
            if (sys_poll_step()) return;
            const double keep = b[0];
            b[0] += delta;
            const double fn = objective(r, b);
            if (is_missing(fn) || !(fn < *f)) {
                b[0] = keep;
                break;
            }
            *f = fn;
            moved = true;
            delta *= 2;
        }
        if (moved) return;
    }
}

// Doubles sigma while the objective goes down, else halves it.
void search_scale(const TobitRun& r, double* b, double* f) {
    for (double factor : {2.0, 0.5}) {
        bool moved = false;
        for (;;) {
            if (sys_poll_step()) return;
            const double keep = b[1];
            b[1] *= factor;
            const double fn = objective(r, b);
            if (is_missing(fn) || !(fn < *f)) {
                b[1] = keep;
                break;
            }
            *f = fn;
            moved = true;
        }
        if (moved) return;
    }
}

void est_tobit_start(const TobitRun& r, double* b) {
    double f = objective(r, b);
    if (is_missing(f)) return;
    search_cons(r, b, &f);
    search_scale(r, b, &f);
    search_cons(r, b, &f);
}

// The names of the coefficients: those the sample preparation kept
// (names, k - 1 slots), then "_se".
int store_names(std::vector<char> names, int k) {
    names.resize(static_cast<size_t>(k) * EST_NAME_SIZE, '\0');
    std::memcpy(names.data() + static_cast<size_t>(k - 1) * EST_NAME_SIZE, "_se", 4);
    mem_obj_free_named("varname", OBJ_EST);
    return mem_obj_create("varname", OBJ_EST, k, names.data(), static_cast<int>(names.size())) ? 0 : ERR_HEAP_FULL;
}

// The constant-only fit narrows the model ctx carries to the dependent
// variable for a while.
int est_tobit_fit(MlContext* ctx, TobitLimits* lim, MlWork* w) {
    EstModel* model = ctx->model;
    const bool aw = analytic_weights(*model);
    const int y_var = model->vars[0];
    int n = 0;
    double s1 = 0, s2 = 0;
    for (int i = model->first; i <= model->last; ++i) {
        if (dat_get_long(ctx->sample.code, i) == 0) continue;
        const double wi = dat_get_num(ctx->sample.weight, i);
        const double y = dat_get_num(y_var, i);
        const int cls = est_tobit_class(*lim, y, lim->censor_var ? dat_get_num(lim->censor_var, i) : 0);
        ++n;
        lim->n_class[cls] += aw ? 1 : wi;
        if (cls == 1) {
            s1 += wi * y;
            s2 += wi * y * y;
        }
    }
    const int nreg = ctx->k - ctx->has_constant;
    if (n <= nreg + ctx->has_constant + 1) {
        err_report(ERR_INSUFFICIENT_OBS);
        return 2000;
    }
    ctx->n_ancillary = 1;
    const double n_un = lim->n_class[1];
    TobitRun run{ctx, lim, w};
    std::vector<double>& b = w->b;
    std::fill(b.begin(), b.end(), 0.0);
    if (ctx->has_constant) {
        const double m = s1 / n_un;
        double s = std::sqrt(s2 / n_un - m * m);
        if (!(s > 0) || is_missing(s)) s = 1;
        // The constant-only model: the varlist cut to the dependent variable.
        const int nvars = model->nvars;
        model->nvars = 1;
        ctx->k = 2;
        b[0] = m;
        b[1] = s;
        const unsigned char log = ctx->log;
        ctx->log = 0;
        int rc = 0;
        {
            TobitWork tw(ctx, lim, aw);
            ctx->extension = &tw;
            // The offset is read about its mean, the constant taking up its
            // location: the constant then starts at the mean of y as it
            // would without an offset, and the index keeps its digits.
            MlCentring centring;
            centring.offset = true;
            centring.add_equation(true, 0, 0);
            rc = centring.start(&tw.reader, b.data());
            if (!rc && centring.offset_mean != 0) b[0] = m;
            if (!rc) est_tobit_start(run, b.data());
            if (!rc) rc = ml_maximize(0, ctx, est_tobit_eval, b.data(), w->g.data(), w->H.data());
            if (!rc) centring.finish(b.data(), w->H.data(), ctx->k);
            ctx->extension = nullptr;
        }
        model->nvars = nvars;
        ctx->log = log;
        if (rc) return rc;
        if (est_conv_failed(ctx->convergence)) return CONS_ONLY_FAILED;
        ctx->ll_0 = ctx->ll;
        ctx->k = nreg + 2;
        const double cons = b[0], sigma = b[1];
        std::fill(b.begin(), b.end(), 0.0);
        b[static_cast<size_t>(nreg)] = cons;
        b[static_cast<size_t>(nreg + 1)] = sigma;
    } else {
        ctx->ll_0 = MISSING;
        ctx->k = nreg + 1;
        b[static_cast<size_t>(nreg)] = std::sqrt(s2 / n_un);
    }
    const int k = ctx->k;
    // The censored likelihood rises without bound as sigma goes to 0: a
    // stop that step halving reaches there is no maximum. The
    // constant-only fit gives only its log likelihood.
    ctx->halving_stop_unconverged = 1;
    FitUnits kept;
    // Where the fit read columns near the others' span less their fit on
    // them: its variance and coefficients there with the maps back, for the
    // predictions' errors.
    std::vector<double> map, span, v_fit, b_fit;
    {
        TobitWork tw(ctx, lim, aw);
        ctx->extension = &tw;
        // The fit reads every regressor about its mean; the constant takes
        // up the shift. From the start (slopes 0) the censored likelihood is
        // often not concave in the coefficients and sigma, and the loaded
        // steps taken there crawl where a regressor's mean makes it nearly
        // collinear with the constant: about the means they take the path
        // of centred data in any units. The offset is read about its mean
        // as well; without a constant the columns that make it up start
        // where they take up the offset's location, as the constant does.
        // A column near the span of the others is read less its fit on
        // them, so that the Hessian keeps its digits in that column's own
        // direction.
        MlCentring centring;
        centring.every = true;
        centring.offset = true;
        centring.add_equation(ctx->has_constant, 0, nreg);
        centring.near_span = true;
        int rc = centring.start(&tw.reader, b.data());
        if (!rc && !ctx->has_constant) centring.start_spanning_columns(b.data());
        if (!rc) rc = ml_maximize(0, ctx, est_tobit_eval, b.data(), w->g.data(), w->H.data());
        ctx->extension = nullptr;
        if (rc) return rc;
        centring.combined_terms(b.data(), w->H.data(), k, &map, &span, &v_fit, &b_fit);
        centring.finish(b.data(), w->H.data(), k, &kept);
    }
    // Means of the regressors for the results, with none for sigma.
    std::vector<double> mns(static_cast<size_t>(k), MISSING);
    MatHandle hm;
    mat_find("mns", &hm);
    for (int j = 0; j < k - 1 && hm.obj; ++j) mns[static_cast<size_t>(j)] = mat_get_elem(&hm, 0, j);
    std::vector<char> names(static_cast<size_t>(k - 1) * EST_NAME_SIZE);
    HeapObject* vn = mem_obj_find("varname", OBJ_EST);
    if (vn && k > 1) mem_obj_read(vn, 0, names.data(), (k - 1) * EST_NAME_SIZE);
    est_clear(false);
    if (!mat_store_sym("VCE", w->H.data(), 0, k - 1) || !mat_store_row("mns", mns.data(), 0, k - 1) ||
        !mat_store_row("_b", b.data(), 0, k - 1))
        return ERR_HEAP_FULL;
    // The variance in the fit's terms, for the predictions' errors.
    if (kept.k > 0)
        if (int rc = est_fit_units_store(kept)) return rc;
    if (!map.empty())
        if (int rc = est_fit_map_store(map.data(), span.data(), v_fit.data(), b_fit.data(), k, k)) return rc;
    if (int rc = store_names(names, k)) return rc;
    if (int rc = ml_record_save(EST_ML_RECORD, *ctx, nullptr, lim, sizeof *lim)) return rc;
    const int df_m = nreg;
    return est_post_ml_stats(false, ctx->n_obs, ctx->ll_0, ctx->ll, df_m, ctx->n_obs - df_m, MISSING,
                             ctx->offset_var);
}

int est_tobit_run(MlContext* ctx, TobitLimits* lim) {
    MlWork w;
    if (int rc = w.alloc()) return rc;
    return est_tobit_fit(ctx, lim, &w);
}

// Default limits from the sample's range, and the uncensored count.
int est_tobit_limits(const EstModel& model, const EstSampleVars& sample, TobitLimits* lim) {
    double lo = MISSING, hi = -MISSING;
    const int y_var = model.vars[0];
    for (int i = model.first; i <= model.last; ++i) {
        if (int b = sys_poll_step()) return b;
        if (dat_get_long(sample.code, i) == 0) continue;
        const double y = dat_get_num(y_var, i);
        if (y < lo) lo = y;
        if (y > hi) hi = y;
    }
    if (lim->ll_given && is_missing(lim->ll)) lim->ll = lo;
    if (lim->ul_given && is_missing(lim->ul)) lim->ul = hi;
    for (int i = model.first; i <= model.last; ++i) {
        if (dat_get_long(sample.code, i) == 0) continue;
        const double c = lim->censor_var ? dat_get_num(lim->censor_var, i) : 0;
        if (est_tobit_class(*lim, dat_get_num(y_var, i), c) == 1) return 0;
    }
    OutStyleGuard style(STYLE_INPUT);
    out_text("no uncensored observations\n");
    return 2000;
}

int post_limit(const char* name, unsigned char given, double value) {
    if (!given) return 0;
    return res_post_e_scalar(name, value);
}

int est_tobit_prepare(MlContext* ctx, TobitLimits* lim) {
    const EstModel* model = ctx->model;
    if (int rc = est_esample_reset(&ctx->sample)) return rc;
    if (int rc = est_mark_sample(*model, &ctx->sample, 1, lim->censor_var, ctx->offset_var, 0)) return rc;
    if (int rc = est_tobit_limits(*model, ctx->sample, lim)) return rc;
    if (int rc = est_prepare_sample(ctx, 1)) return rc < 0 ? 2000 : rc;
    ctx->zero_ll_converges = 0;
    ml_weights_normalize(*model, ctx->sample);
    if (int rc = est_tobit_run(ctx, lim)) {
        est_clear(false);
        return rc;
    }
    const bool tobit = ctx->kind == EST_TOBIT;
    g_est_kind = ctx->kind;
    g_est_ts_names = 0;
    int rc = est_post_weight(*model);
    if (!rc && !tobit) rc = res_post_e_macro("censored", var_name(lim->censor_var));
    if (!rc && tobit) rc = post_limit("llopt", lim->ll_given, lim->ll);
    if (!rc && tobit) rc = post_limit("ulopt", lim->ul_given, lim->ul);
    if (!rc) rc = res_post_e_macro("predict", "tobit_p");
    if (!rc) rc = est_set_cmd_depvar(tobit ? "tobit" : "cnreg", model->vars[0]);
    return rc;
}

void text(const std::string& s) {
    OutStyleGuard style(STYLE_TEXT);
    out_text(s.c_str());
}
void result(const std::string& s) {
    OutStyleGuard style(STYLE_RESULT);
    out_text(s.c_str());
}
std::string trimmed(const char* s) {
    while (*s == ' ') ++s;
    return s;
}

// One line of the observation summary.
void est_tobit_obs_line(const MlContext& ctx, const TobitLimits& lim, int cls, bool first) {
    const double n = lim.n_class[cls];
    text(std::string(first ? 1 : 14, ' '));
    result(out_format_num("%9.0g", n));
    const char* side[3] = {" left-", " un", " right-"};
    text(std::string(side[cls]) + "censored observation" + (n == 1 ? "" : "s"));
    if (ctx.kind == EST_TOBIT && cls != 1) {
        text(std::string(" at ") + ctx.depvar + (cls == 0 ? "<=" : ">="));
        result(trimmed(out_format_num("%9.0g", cls == 0 ? lim.ll : lim.ul)));
    }
    out_newline();
}

int est_tobit_display(bool coef) {
    MlContext ctx{};
    TobitLimits lim{};
    if (!ml_record_load(EST_ML_RECORD, &ctx, nullptr, &lim, sizeof lim)) return err_report(ERR_NO_ESTIMATES);
    if (ctx.k > mat_matsize()) return err_report(ERR_MATSIZE);
    est_header_fetch();
    if (coef && g_out.level == LEVEL_ALL) {
        est_header_title(&ctx, ctx.kind == EST_TOBIT ? "Tobit estimates" : "Censored normal regression");
        if (int b = est_header_stats(&ctx)) return b;
        est_table_begin_rule();
        est_table_label(ctx.depvar);
        est_table_header("Coef.");
        est_table_eq_header(nullptr);
        if (int rc = est_table_body(false, 1, 0)) return rc;
        est_table_end_rule();
        out_newline();
        text("Obs. summary:");
        bool first = true;
        for (int cls = 0; cls < 3; ++cls) {
            if (lim.n_class[cls] == 0) continue;
            est_tobit_obs_line(ctx, lim, cls, first);
            first = false;
        }
    }
    if (est_conv_failed(ctx.convergence)) return 430;
    return g_interp.break_flag;
}

// ll, ll(#), ul or ul(#).
void read_limit(const char* name, double* value, unsigned char* given) {
    double v = MISSING;
    if (syn_opt_numbers(name, 2, &v, 1, 0) == 1) {
        *value = v;
        *given = 1;
    } else if (syn_opt_find(name, 2, false)) {
        *given = 1;
    }
}

int tobit_main(int is_tobit) {
    bool coef = true;
    TobitLimits lim{};
    lim.ll = lim.ul = MISSING;
    EstDriver d;
    d.kind = is_tobit ? EST_TOBIT : EST_CNREG;
    d.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT;
    d.default_weight = WGT_AWEIGHT;
    d.check = EstKindCheck::always;
    d.unconverged = &s_unconverged;
    d.options = [&](bool fit, MlContext& ctx) {
        coef = syn_opt_present("coef", 3, 1) == 1;
        if (int rc = syn_opt_level(1)) return rc;
        if (!fit) return 0;
        ctx.kind = is_tobit ? EST_TOBIT : EST_CNREG;
        ctx.has_constant = syn_opt_present("constant", 3, 1) == 1 ? 1 : 0;
        ctx.log = 0;
        if (int rc = est_iter_options(&ctx, EST_ITER_ABBREVS)) return rc;
        if (is_tobit) {
            read_limit("ll", &lim.ll, &lim.ll_given);
            read_limit("ul", &lim.ul, &lim.ul_given);
        } else {
            int v = 0;
            if (syn_opt_varlist("censored", 3, &v, 1) == 1) lim.censor_var = v;
        }
        return 0;
    };
    d.fit = [&](MlContext& ctx) {
        if (is_tobit ? !lim.ll_given && !lim.ul_given : lim.censor_var == 0) return err_report(ERR_SYNTAX);
        return est_tobit_prepare(&ctx, &lim);
    };
    d.display = [&] { return est_tobit_display(coef); };
    return est_drive(d);
}

}  // namespace

int cmd_tobit(int is_tobit) {
    MatTypeGuard est_type(OBJ_EST);
    return tobit_main(is_tobit);
}
