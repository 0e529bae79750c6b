// Cox regression's estimation sequence: the null likelihood, the maximization and its refining pass, the post-fit variables, the robust variance and the posted results.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/num_weights.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_context.h"
#include "estimation/est_ml_record.h"
#include "estimation/est_ml_stats.h"
#include "estimation/est_model.h"
#include "estimation/est_model_wald.h"
#include "estimation/est_post.h"
#include "estimation/est_rbst.h"
#include "estimation/est_results.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "models/cox.h"
#include "models/fit_bound.h"
#include "models/fit_within.h"
#include "models/ml_fit.h"

namespace {

// The names of the k covariates as the object "varname" (9 bytes each).
int store_names(const EstModel& model, const CoxContext& c) {
    std::string list;
    for (int j = 0; j < c.k; ++j) {
        char slot[EST_NAME_SIZE] = {};
        tok_copy_bounded(slot, var_name(model.vars[j + 1]), EST_NAME_SIZE);
        list.append(slot, EST_NAME_SIZE);
    }
    mem_obj_free_named("varname", mat_current_type);
    mem_obj_free_named("mns", mat_current_type);
    if (c.k == 0) return 0;
    return mem_obj_create("varname", mat_current_type, c.k, list.data(), static_cast<int>(list.size()))
               ? 0
               : ERR_HEAP_FULL;
}

// The robust variance from the score residuals: one equation per
// coefficient, each a constant with its score variable. V holds the
// inverse Hessian and becomes the robust variance.
int cox_robust(const MlContext& ctx, const CoxContext& c, int esr_first, double* V) {
    RobustMultiRequest rq;
    est_robust_multi_init(&rq, *ctx.model);
    rq.k = c.k;
    rq.covariates.assign(static_cast<size_t>(c.k), 0);
    rq.eq_ranges.clear();
    rq.score_vars.clear();
    for (int j = 0; j < c.k; ++j) {
        rq.eq_ranges.push_back({j, j});
        rq.score_vars.push_back(esr_first + c.slot[static_cast<size_t>(j)]);
    }
    rq.n_eq = c.k;
    rq.list_var = ctx.sample.marker;
    rq.weight_var = c.weighted ? ctx.sample.weight : 0;
    rq.n = c.n_obs;
    // The meat squares the weighted scores: sampling weights are read in
    // units of the first, so weights of any size stay in range and equal
    // ones give the unweighted meat; the bread, of the inverse weights'
    // size, is taken in the reciprocal unit, and the sandwich is the same.
    const int ms = mat_matsize();
    const bool sampling = c.weighted && ctx.model->wkind == WGT_AWEIGHT;
    double unit = 1;
    if (sampling) {
        NumWeightUnit in_unit;
        for (size_t s = 0; s < c.w.size() && in_unit.scale() == 1.0; ++s) in_unit(c.w[s]);
        unit = in_unit.scale();
    }
    if (unit != 1) {
        const int wv = var_add_scratch(ST_DOUBLE, 1);
        if (wv < 0) return -wv;
        for (int s = 0; s < c.n; ++s) dat_put_num(wv, c.obs[static_cast<size_t>(s)], c.w[static_cast<size_t>(s)] / unit);
        rq.weight_var = wv;
        for (int a = 0; a < c.k; ++a)
            for (int b = 0; b < c.k; ++b) V[static_cast<size_t>(a) * ms + b] *= unit;
    }
    const double sum_w = c.sum_w / unit;
    rq.sum_w = sum_w;
    rq.psu_var = c.ro.cluster_var;
    rq.minus = c.adjust ? 1 : 0;
    if (int rc = est_robust_vce_multi(&rq, V)) return rc;
    // The engine takes analytic weights (and sampling weights, which it
    // reads as analytic ones) as summing to the number of observations;
    // cox keeps sampling weights as given, so the engine's rescaling of the
    // meat is undone and the variance stays free of the weights' scale.
    // Analytic weights were rescaled with the sample, and the factor is 1.
    if (sampling && c.n > 0) {
        const double f = (sum_w / c.n) * (sum_w / c.n);
        for (int a = 0; a < c.k; ++a)
            for (int b = 0; b < c.k; ++b) V[static_cast<size_t>(a) * ms + b] *= f;
    }
    return mat_store_sym("VCE", V, 0, c.k - 1) ? 0 : ERR_HEAP_FULL;
}

// The number of failures in the sample, for the scaled Schoenfeld residuals.
int failures(const CoxContext& c) {
    int n = 0;
    for (unsigned char d : c.dead) n += d;
    return n;
}

// scaled_i = n_f (V sch)_i + b_i in failures, missing elsewhere; sch
// comes from the Schoenfeld variables, or from the scaled ones themselves.
int scaled_schoenfeld(const CoxContext& c, const double* V, int ms) {
    const int k = c.k;
    const int src = c.sch_first ? c.sch_first : c.scaled_first;
    const double nf = failures(c);
    std::vector<double> raw(static_cast<size_t>(k));
    for (int s = 0; s < c.n; ++s) {
        if (int b = sys_poll_step()) return b;
        const int i = c.obs[static_cast<size_t>(s)];
        if (!c.dead[static_cast<size_t>(s)]) {
            for (int j = 0; j < k; ++j) dat_put_num(c.scaled_first + c.slot[static_cast<size_t>(j)], i, MISSING);
            continue;
        }
        for (int j = 0; j < k; ++j) raw[static_cast<size_t>(j)] = dat_get_num(src + c.slot[static_cast<size_t>(j)], i);
        for (int a = 0; a < k; ++a) {
            double v = 0;
            for (int j = 0; j < k; ++j) v += V[static_cast<size_t>(a) * ms + j] * raw[static_cast<size_t>(j)];
            dat_put_num(c.scaled_first + c.slot[static_cast<size_t>(a)], i, nf * v + c.b[static_cast<size_t>(a)]);
        }
    }
    return 0;
}

// Divides the k variables from first by the weights over the sample.
void unweight(const CoxContext& c, int first) {
    for (int s = 0; s < c.n; ++s) {
        const int i = c.obs[static_cast<size_t>(s)];
        const double w = c.w[static_cast<size_t>(s)];
        for (int j = 0; j < c.k; ++j) {
            const int var = first + c.slot[static_cast<size_t>(j)];
            const double v = dat_get_num(var, i);
            if (!is_missing(v)) dat_put_num(var, i, v / w);
        }
    }
}

// Schoenfeld residuals are defined at failures only.
void censored_missing(const CoxContext& c, int first) {
    if (!first || !c.dead_var) return;
    for (int s = 0; s < c.n; ++s)
        if (!c.dead[static_cast<size_t>(s)])
            for (int j = 0; j < c.k; ++j)
                dat_put_num(first + c.slot[static_cast<size_t>(j)], c.obs[static_cast<size_t>(s)], MISSING);
}

// The residual variables of covariates dropped as collinear hold missing.
void dropped_missing(const CoxContext& c) {
    std::vector<bool> kept(static_cast<size_t>(c.k_typed), false);
    for (int t : c.slot) kept[static_cast<size_t>(t)] = true;
    for (int first : {c.esr_given ? c.esr_first : 0, c.sch_first, c.scaled_first}) {
        if (!first) continue;
        for (int t = 0; t < c.k_typed; ++t) {
            if (kept[static_cast<size_t>(t)]) continue;
            for (int i : c.obs) dat_put_num(first + t, i, MISSING);
        }
    }
}

int post_results(CoxContext& c, MlContext* ctx, double* V, int ms) {
    const int k = c.k;
    if (int rc = store_names(*ctx->model, c)) return rc;
    if (k > 0) {
        if (!mat_store_row("_b", c.b.data(), 0, k - 1) || !mat_store_sym("VCE", V, 0, k - 1)) return ERR_HEAP_FULL;
    } else {
        // The null model, every covariate dropped: no coefficient, and no
        // matrix that the preparation's work left under these names.
        mem_obj_free_named("_b", mat_current_type);
        mem_obj_free_named("VCE", mat_current_type);
    }
    const bool wald = c.ro.robust != 0;
    int df = k;
    // The Wald test of no coefficient is 0 with 0 degrees of freedom.
    double chi2 = k == 0 ? 0.0 : MISSING;
    if (wald && k == 0)
        if (int rc = res_post_vcetype("Robust")) return rc;
    if (wald && k > 0) {
        std::vector<double> bw(c.b);
        std::vector<double> Vw(V, V + static_cast<size_t>(ms) * ms);
        if (int rc = est_model_wald(&df, &chi2, k, false, bw.data(), Vw.data())) return rc;
    }
    if (int rc = est_post_ml_stats(wald, ctx->n_obs, ctx->ll_0, ctx->ll, df, -1, chi2, ctx->offset_var))
        return rc;
    if (int rc = est_post_weight(*ctx->model)) return rc;
    if (int rc = ml_record_save(EST_ML_RECORD, *ctx, nullptr, nullptr, 0)) return rc;
    g_est_kind = EST_COX;
    g_est_ts_names = 0;
    if (int rc = res_post_e_macro("predict", "cox_p")) return rc;
    return est_set_cmd_depvar("cox", c.time_var);
}

}  // namespace

int est_cox_estimate(CoxContext& c, MlContext* ctx) {
    const int k = c.k;
    const int ms = mat_matsize();
    MlWork w;
    if (int rc = w.alloc()) return rc;
    ctx->k = k;
    ctx->n_regressors = k;
    ctx->has_constant = 0;
    ctx->kind = EST_COX;
    double f = 0;
    c.fast_sums = false;
    // A likelihood beyond double range (a tied group's probability that
    // underflows) cannot be maximized or reported.
    if (int rc = est_cox_eval(ctx, w.b.data(), &f, w.g.data(), w.H.data(), 0)) return rc;
    if (is_missing(f)) return err_report(ERR_OVERFLOW);
    ctx->ll_0 = -f;
    // A covariate that orders every failure lets the likelihood rise toward
    // its bound without end: there is no estimate to iterate to.
    int ordering = -1;
    if (int rc = est_cox_ordering_covariate(c, &ordering)) return rc;
    if (ordering >= 0) return est_fit_ordering_refuse(var_name(ctx->model->vars[ordering + 1]));
    // Covariates near one another's span are fitted in orthonormal terms,
    // and the fit is mapped back to them.
    std::vector<double> to_covariates, x_kept;
    if (int rc = est_within_condition(c.x.data(), c.n, k, &to_covariates, &x_kept)) return rc;
    c.fast_sums = true;
    // The refinement starts where the first fit ends, with exact sums, and
    // evaluates that point first.
    ctx->refit_follows = c.refine;
    const int rc_fit = ml_maximize(1, ctx, est_cox_eval, w.b.data(), w.g.data(), w.H.data());
    ctx->refit_follows = 0;
    if (rc_fit) return rc_fit;
    c.fast_sums = false;
    if (c.refine) {
        if (ctx->log) {
            out_styled(STYLE_TEXT, "Refining estimates:\n");
            out_flush();
        }
        if (int rc = ml_maximize(1, ctx, est_cox_eval, w.b.data(), w.g.data(), w.H.data())) return rc;
    }
    if (is_missing(ctx->ll)) return err_report(ERR_OVERFLOW);
    // Several covariates together may order every failure: the iterations
    // then end only where the likelihood's rise along b fell below the
    // tolerance, at no maximum.
    bool unbounded = false;
    if (int rc = est_cox_fit_orders(c, &unbounded)) return rc;
    if (unbounded) return err_report(ERR_NO_CONVERGENCE);
    if (int rc = est_fit_variance_check(w.H.data(), k, ms)) return rc;
    // The sandwich of covariates near one another's span loses its digits
    // in their terms: it is made in the orthonormal ones, from their score
    // residuals, and mapped back with the fit.
    const bool robust_in_terms = c.ro.robust && k > 0 && !to_covariates.empty();
    if (robust_in_terms) {
        if (int rc = est_cox_resid_pass(c, 0, c.esr_first, 0)) return rc;
        if (c.weighted) unweight(c, c.esr_first);
        if (int rc = cox_robust(*ctx, c, c.esr_first, w.H.data())) return rc;
    }
    est_within_map_back(to_covariates, k, w.b.data(), w.H.data(), ms);
    if (!to_covariates.empty()) c.x.swap(x_kept);
    c.b.assign(w.b.begin(), w.b.begin() + k);
    c.eta_shift = c.off_mean;
    for (int g = 0; g < c.n_str; ++g)
        for (int j = 0; j < k; ++j)
            c.eta_shift[static_cast<size_t>(g)] += c.xmean[static_cast<size_t>(g) * k + j] * c.b[static_cast<size_t>(j)];
    double* V = w.H.data();
    // The residuals and baseline functions read the linear predictors of
    // the maximizer's last evaluation, which was at the final coefficients.
    if (c.basesurv_var || c.basehazard_var || c.basechazard_var)
        if (int rc = est_cox_baseline(c)) return rc;
    const int sch_target = c.sch_first ? c.sch_first : c.scaled_first;
    if (c.mgale_var || c.esr_first || sch_target)
        if (int rc = est_cox_resid_pass(c, c.mgale_var, c.esr_first, sch_target)) return rc;
    if (c.ro.robust && k > 0) {
        if (c.weighted) unweight(c, c.esr_first);
        if (!robust_in_terms)
            if (int rc = cox_robust(*ctx, c, c.esr_first, V)) return rc;
    } else if (c.esr_given && c.weighted) {
        unweight(c, c.esr_first);
    }
    if (c.scaled_first && k > 0)
        if (int rc = scaled_schoenfeld(c, V, ms)) return rc;
    censored_missing(c, c.sch_first);
    dropped_missing(c);
    tok_copy_bounded(ctx->deadvar, c.dead_var ? var_name(c.dead_var) : "", sizeof ctx->deadvar);
    return post_results(c, ctx, V, ms);
}
