// The clogit command: options, the sorted sample list, starting values, the fit, posting and the display.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/sort.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_context.h"
#include "estimation/est_driver.h"
#include "estimation/est_iter_options.h"
#include "estimation/est_ml_record.h"
#include "estimation/est_ml_stats.h"
#include "estimation/est_model.h"
#include "estimation/est_moments.h"
#include "estimation/est_post.h"
#include "estimation/est_replay.h"
#include "estimation/est_results.h"
#include "estimation/est_sample.h"
#include "estimation/est_table.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "models/clogit.h"
#include "models/fit_within.h"
#include "models/fit_bound.h"
#include "models/ml_fit.h"
#include "models/models_cmds.h"

namespace {

struct ClogitOptions {
    bool odds_ratio = false;
    bool display = true;
    int group_var = 0;
};

// The name of regressor element j as the results carry it: the variable
// behind a time-series operator, else the variable itself.
const char* element_name(const EstModel& model, int j) {
    return var_name(model.base_var(j));
}

// The objective at b without derivatives; missing when it cannot be had.
double objective(MlContext* ctx, MlEvaluator eval, const double* b, MlWork* w) {
    double f = MISSING;
    if (eval(ctx, b, &f, w->g.data(), w->H.data(), 0)) return MISSING;
    return std::isfinite(f) ? f : MISSING;
}

// The least-squares coefficients the sample preparation left, matched to
// the kept regressors by name in order; b = 0 unless they improve on it,
// and b = 0 where the fit is made in other terms than the regressors
// (from_zero).
int est_clogit_start(MlContext* ctx, double* ll_0, MlEvaluator eval, MlWork* w, bool from_zero) {
    double* b = w->b.data();
    std::fill(w->b.begin(), w->b.end(), 0.0);
    if (ctx->offset_var) {
        const double f = objective(ctx, eval, b, w);
        *ll_0 = is_missing(f) ? MISSING : -f;
        return g_interp.break_flag;
    }
    if (from_zero) return g_interp.break_flag;
    int count = 0;
    HeapObject* names = mem_obj_find("varname", OBJ_EST, &count);
    MatHandle hb;
    mat_find("_b", &hb);
    if (!names || !hb.obj || hb.rows * hb.cols < count) return 9000;
    std::vector<double> prelim(static_cast<size_t>(hb.rows * hb.cols));
    mat_read_all(&hb, prelim.data());
    int next = 0;
    for (int i = 0; i < count && next < ctx->k; ++i) {
        char name[EST_NAME_SIZE] = {};
        mem_obj_read(mem_obj_find("varname", OBJ_EST), i * EST_NAME_SIZE, name, EST_NAME_SIZE);
        name[EST_NAME_SIZE - 1] = '\0';
        if (std::strcmp(name, element_name(*ctx->model, next + 1)) == 0) b[next++] = prelim[static_cast<size_t>(i)];
    }
    const double f = objective(ctx, eval, b, w);
    if (!(f < -*ll_0)) std::fill(w->b.begin(), w->b.end(), 0.0);
    return g_interp.break_flag;
}

int store_names(const EstModel& model, int k) {
    std::vector<char> names(static_cast<size_t>(k) * EST_NAME_SIZE, '\0');
    for (int j = 0; j < k; ++j)
        tok_copy_bounded(names.data() + static_cast<size_t>(j) * EST_NAME_SIZE, element_name(model, j + 1),
                         EST_NAME_SIZE);
    mem_obj_free_named("varname", OBJ_EST);
    return mem_obj_create("varname", OBJ_EST, k, names.data(), static_cast<int>(names.size())) ? 0 : ERR_HEAP_FULL;
}

int post_results(MlContext* ctx, MlWork* w, int group_var) {
    const int k = ctx->k;
    if (int rc = store_names(*ctx->model, k)) return rc;
    if (k > 0 && (!mat_store_row("_b", w->b.data(), 0, k - 1) || !mat_store_sym("VCE", w->H.data(), 0, k - 1)))
        return ERR_HEAP_FULL;
    if (int rc = ml_record_save(EST_ML_RECORD, *ctx, nullptr, nullptr, 0)) return rc;
    if (int rc = est_post_ml_stats(false, ctx->n_obs, ctx->ll_0, ctx->ll, k, -1, MISSING, ctx->offset_var))
        return rc;
    if (int rc = est_post_weight(*ctx->model)) return rc;
    if (int rc = res_post_e_macro("group", var_name(group_var))) return rc;
    if (int rc = res_post_e_macro("predict", "clogit_p")) return rc;
    if (int rc = est_set_cmd_depvar("clogit", ctx->model->vars[0])) return rc;
    g_est_kind = EST_CLOGIT;
    g_est_ts_names = 0;
    return 0;
}

// Lists the sample's observation numbers at positions 1 .. *n of the
// sample code variable and the 0/1 outcome in y_var; *total receives the
// summed frequency weights.
int list_sample(const EstModel& model, const EstSampleVars& sample, int y_var, int* n, double* total) {
    const int list = sample.code, dep = model.vars[0];
    const bool fweights = model.weight_given && model.wkind == WGT_FWEIGHT;
    int pos = 0;
    double sum = 0;
    for (int i = model.first; i <= model.last; ++i) {
        if (int b = sys_poll_step()) return b;
        if (dat_get_byte(sample.marker, i) != 1) continue;
        dat_set_long(list, ++pos, i);
        dat_put_num(y_var, i, dat_get_num(dep, i) == 0 ? 0.0 : 1.0);
        if (fweights) sum += dat_get_num(sample.weight, i);
    }
    *n = pos;
    *total = sum;
    return 0;
}

// Whether the values v(p) of the list positions order every group: the
// positives of each hold values no smaller than all its negatives, or each
// no larger.
template <class Value>
bool orders_groups(const ClogitData& data, Value v) {
    FitOrdering ord;
    for (int q = 0; q < data.groups() && (ord.up || ord.down); ++q) {
        double lo = HUGE_VAL, hi = -HUGE_VAL, case_lo = HUGE_VAL, case_hi = -HUGE_VAL;
        for (int p = data.start[static_cast<size_t>(q)]; p < data.start[static_cast<size_t>(q) + 1]; ++p) {
            const double a = v(static_cast<size_t>(p));
            double& low = data.y[static_cast<size_t>(p)] ? case_lo : lo;
            double& high = data.y[static_cast<size_t>(p)] ? case_hi : hi;
            low = std::min(low, a);
            high = std::max(high, a);
        }
        ord.see_rest(case_lo, case_hi, lo, hi);
    }
    return ord.orders();
}

// Regressors that the others make up within the kept groups carry nothing
// the groups' own constants do not: each goes with its note, judged on the
// weighted regressors about each group's own means (d as gathered). Sets
// *dropped when any goes.
int drop_within_groups(EstModel* model, const ClogitData& d, bool* dropped) {
    *dropped = false;
    const int k = d.k;
    if (k <= 0) return 0;
    const auto n = static_cast<size_t>(d.start.back());
    std::vector<double> w(n);
    std::vector<int> group(n);
    for (int q = 0; q < d.groups(); ++q)
        for (int p = d.start[static_cast<size_t>(q)]; p < d.start[static_cast<size_t>(q) + 1]; ++p) {
            group[static_cast<size_t>(p)] = q;
            w[static_cast<size_t>(p)] = d.w[static_cast<size_t>(q)];
        }
    FitWithinColumns cols;
    cols.n = static_cast<int>(n);
    cols.k = k;
    cols.x = d.u.data();
    cols.group = group.data();
    cols.groups = d.groups();
    cols.w = w.data();
    cols.size = d.size.data();
    std::vector<unsigned char> keep;
    if (int rc = est_within_kept(cols, &keep)) return rc;
    int removed = 0;
    if (int rc = est_within_drop(model, keep, &removed)) return rc;
    *dropped = removed > 0;
    return 0;
}

// Regressors without variation inside a group, or that the others make up
// there, are dropped from the model ctx carries.
int est_clogit_fit(MlContext* ctx, MlWork* w, int group_var) {
    EstModel* model = ctx->model;
    const int y_var = var_add_scratch(ST_DOUBLE, 1);
    if (y_var < 0) return -y_var;
    int n = 0;
    double total = 0;
    if (int rc = list_sample(*model, ctx->sample, y_var, &n, &total)) return rc;
    if (n < 2) {
        err_report(ERR_INSUFFICIENT_OBS);
        return 2000;
    }
    // Group, then outcome; equal keys come in random order.
    const int keys[3] = {group_var, y_var, 0};
    if (int b = dat_sort_index_by_varlist(keys, ctx->sample.code, 1, n, 0)) return b;
    std::vector<int> kept;
    ClogitSampleResult sr;
    int offset_var = ctx->offset_var;
    g_out.style = STYLE_TEXT;
    if (int rc = est_clogit_sample(model, ctx->sample, ctx->sample.code, group_var, y_var, n, total, &offset_var,
                                   &kept, &sr))
        return rc;
    if (model->weight_given && model->wkind == WGT_FWEIGHT)
        if (int rc = est_weight_count_check(sr.kept_total)) return rc;
    ctx->offset_var = offset_var;
    ClogitData data;
    const bool weighted = model->weight_given != 0;
    const int weight_var = weighted ? ctx->sample.weight : 0;
    if (int rc = est_clogit_gather(*model, kept, weight_var, y_var, offset_var, &data)) return rc;
    bool dropped = false;
    if (int rc = drop_within_groups(model, data, &dropped)) return rc;
    if (dropped)
        if (int rc = est_clogit_gather(*model, kept, weight_var, y_var, offset_var, &data)) return rc;
    ctx->has_constant = 0;
    ctx->k = model->nvars - 1;
    ctx->n_regressors = ctx->k;
    ctx->n_obs = sr.kept;
    // A regressor whose positives hold the largest (or the smallest) values of
    // every group lets the likelihood rise toward its bound without end.
    for (int j = 0; j < data.k; ++j)
        if (orders_groups(data, [&](size_t p) { return data.u[p * data.k + j]; }))
            return est_fit_ordering_refuse(element_name(*model, j + 1));
    const MlEvaluator eval = sr.multiple ? est_clogit_eval_multi : est_clogit_eval;
    // Regressors near one another's span are fitted in orthonormal terms
    // (from b = 0), and the fit is mapped back to them.
    std::vector<double> to_regressors, u_kept;
    if (int rc = est_within_condition(data.u.data(), sr.kept, data.k, &to_regressors, &u_kept)) return rc;
    ctx->extension = &data;
    double ll_0 = sr.ll_0;
    int rc = est_clogit_start(ctx, &ll_0, eval, w, !to_regressors.empty());
    if (rc == 0) {
        est_clear(false);
        rc = ml_maximize(1, ctx, eval, w->b.data(), w->g.data(), w->H.data());
    }
    ctx->extension = nullptr;
    if (rc) return rc;
    // Several regressors together may order every group: the iterations
    // then end only where the likelihood's rise along b fell below the
    // tolerance, at no maximum.
    const double* b = w->b.data();
    if (data.k > 0 && orders_groups(data, [&](size_t p) {
            double eta = 0;
            for (int j = 0; j < data.k; ++j) eta += data.u[p * data.k + j] * b[j];
            return eta;
        }))
        return err_report(ERR_NO_CONVERGENCE);
    est_within_map_back(to_regressors, data.k, w->b.data(), w->H.data(), mat_matsize());
    if (int rc2 = est_fit_variance_check(w->H.data(), data.k, mat_matsize())) return rc2;
    if (weighted && model->wkind == WGT_FWEIGHT) ctx->n_obs = static_cast<int32_t>(std::lround(sr.kept_total));
    ctx->ll_0 = ll_0;
    return post_results(ctx, w, group_var);
}

int est_clogit_run(MlContext* ctx, int group_var) {
    MlWork w;
    int rc = w.alloc();
    if (!rc) rc = est_clogit_fit(ctx, &w, group_var);
    if (rc) est_clear(false);
    return rc;
}

int est_clogit_header(bool display, bool odds_ratio) {
    if (g_est_kind != EST_CLOGIT) return err_report(ERR_NO_ESTIMATES);
    MlContext ctx{};
    if (!ml_record_load(EST_ML_RECORD, &ctx, nullptr, nullptr, 0)) return err_report(ERR_NO_ESTIMATES);
    if (!display) return g_interp.break_flag;
    if (ctx.k > mat_matsize()) return err_report(ERR_MATSIZE);
    est_header_fetch();
    est_header_title(&ctx, "Conditional (fixed-effects) logistic regression");
    if (int b = est_header_stats(&ctx)) return b;
    est_table_begin_rule();
    est_table_label(ctx.depvar);
    est_table_header(odds_ratio ? "Odds Ratio" : "Coef.");
    est_table_eq_header(nullptr);
    // With every regressor omitted there are no rows and no "_b" to read.
    if (ctx.k > 0)
        if (int rc = est_table_body(odds_ratio, 0, 0)) return rc;
    est_table_end_rule();
    return g_interp.break_flag;
}

int clogit_main() {
    ClogitOptions o;
    EstDriver d;
    d.kind = EST_CLOGIT;
    d.weight_kinds = WGT_FWEIGHT | WGT_IWEIGHT;
    d.default_weight = WGT_FWEIGHT;
    d.options = [&](bool fit, MlContext& ctx) {
        o.odds_ratio = syn_opt_present("or", 2, 0) == 1;
        if (int rc = syn_opt_level(1)) return rc;
        if (fit) {
            ctx.kind = EST_CLOGIT;
            if (syn_opt_varlist("group", 2, &o.group_var, 1) != 1) syn_opt_varlist("strata", 2, &o.group_var, 1);
            ctx.log = 1;
            if (int rc = est_iter_options(&ctx, EST_ITER_ABBREVS)) return rc;
        }
        o.display = syn_opt_present("display", 7, 1) == 1;
        return 0;
    };
    d.fit = [&](MlContext& ctx) {
        if (!o.group_var) return err_required("group");
        // The marker of the current results is reset only for a new fit: a
        // replay keeps e(sample).
        if (int rc = est_esample_reset(&ctx.sample)) return rc;
        if (int rc = est_mark_sample(*ctx.model, &ctx.sample, 1, ctx.offset_var, o.group_var, 0)) return rc;
        ctx.has_constant = 1;
        // The columns are decided within the groups, after the group rules.
        ctx.within_groups = 1;
        if (int rc = est_prepare_sample(&ctx, 1)) return rc;
        return est_clogit_run(&ctx, o.group_var);
    };
    d.display = [&] { return est_clogit_header(o.display, o.odds_ratio); };
    return est_drive(d);
}

}  // namespace

int cmd_clogit(int) {
    MatTypeGuard est_type(OBJ_EST);
    return clogit_main();
}
