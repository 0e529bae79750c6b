// The ologit and oprobit commands: categories and cut points, the fit, posting, replay and the table of category probabilities.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "estimation/est_context.h"
#include "estimation/est_driver.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_iter_options.h"
#include "estimation/est_ml_record.h"
#include "estimation/est_ml_stats.h"
#include "estimation/est_model.h"
#include "estimation/est_model_wald.h"
#include "estimation/est_post.h"
#include "estimation/est_rbst.h"
#include "estimation/est_replay.h"
#include "estimation/est_results.h"
#include "estimation/est_robust.h"
#include "estimation/est_sample.h"
#include "estimation/est_table.h"
#include "matrix/mat_family.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "estimation/ml_sandwich.h"
#include "models/ml_fit.h"
#include "models/models_cmds.h"
#include "models/ologit.h"

namespace {

// Whether a fit of the command did not converge, across the groups of one by.
EstUnconverged s_unconverged;

// Under version 6 a weight without a kind is an analytic weight.
constexpr int OLD_WEIGHT_VERSION = 600;
// The starting cut point of a cumulative share that reaches 1.
constexpr double CUT_AT_ONE = 99;

struct OlogitOptions {
    bool coef = true;
    bool table = false;
    RobustOptions ro;
    char scores[TOKEN_SIZE] = {};   // score(): the names of the score variables
};

// The robust variance in the fit's terms: V (the inverse Hessian there, at
// the maximum b, row stride matsize) becomes the sandwich, formed where the
// Hessian keeps its digits and mapped back with the coefficients. The
// regressors form one equation with the score by xb, every cut point a
// parameter of its own with its own score. A single cluster, or too few
// observations, is refused as the robust engine refuses it.
int ordered_sandwich(MlContext* ctx, const double* b, double* V, int n_cut, const RobustOptions& ro, int* groups) {
    MlMeat meat;
    if (int rc = meat.init(*ctx, ro.cluster_var, ctx->k, 1, n_cut)) return rc;
    if (int rc = est_ologit_meat(ctx, b, &meat)) return rc;
    return meat.refusing_sandwich(ro, V, groups);
}

// Collects the categories of the sample's outcome with their shares.
int collect_categories(const MlContext& ctx, OrderedCats* c) {
    const int y_var = ctx.model->vars[0];
    const int ms = mat_matsize();
    // A category beyond the matsize's room for the regressors and cut points gives 908.
    const int room = ms - ctx.model->nvars - 1;
    double total = 0;
    int n = 0;
    if (int rc = ml_tally_outcomes(ctx, y_var, c->values, c->share, OLOGIT_MAX_CATS, room, &c->n_cat, &total, &n))
        return rc;
    for (int j = 0; j < c->n_cat; ++j) c->share[j] /= total;
    return 0;
}

// Names: the regressors the preparation kept, then _cut1, _cut2 ...
int store_names(const std::vector<char>& regs, int r, int n_cut) {
    std::vector<char> list(static_cast<size_t>(r + n_cut) * EST_NAME_SIZE, '\0');
    std::copy(regs.begin(), regs.begin() + static_cast<long>(r) * EST_NAME_SIZE, list.begin());
    for (int c = 0; c < n_cut; ++c) {
        const std::string name = "_cut" + std::to_string(c + 1);
        tok_copy_bounded(list.data() + static_cast<size_t>(r + c) * EST_NAME_SIZE, name.c_str(), EST_NAME_SIZE);
    }
    mem_obj_free_named("varname", OBJ_EST);
    return mem_obj_create("varname", OBJ_EST, r + n_cut, list.data(), static_cast<int>(list.size())) ? 0 : ERR_HEAP_FULL;
}

int post_cat(const OrderedCats& c) {
    if (int rc = res_post_e_scalar("k_cat", c.n_cat)) return rc;
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, "cat", 'e');
    std::vector<double> v(c.values, c.values + c.n_cat);
    const int rc = mat_store_named(internal, 1, v.data(), c.n_cat, 1, c.n_cat, mat_default_stripe('r', 1),
                                   mat_default_stripe('c', c.n_cat));
    mat_current_type = OBJ_EST;
    return rc;
}

int est_ologit_fit(MlContext* ctx, OrderedCats* cats, MlWork* w, const OlogitOptions& o) {
    const bool logistic = ctx->kind == EST_OLOGIT;
    if (int rc = collect_categories(*ctx, cats)) return rc;
    const int n = cats->n_cat, r = ctx->k;
    // One category and no regressor leave no parameter to fit.
    if (r + n - 1 == 0) return err_report(ERR_TOO_FEW_CATEGORIES);
    int first = 0;
    if (int rc = est_score_vars_new(*ctx->model, &ctx->sample, &first, false, o.scores, n, 1)) return rc;
    ctx->n_ancillary = n - 1;
    ctx->k = r + n - 1;
    const int k = ctx->k;
    std::vector<double>& b = w->b;
    std::fill(b.begin(), b.end(), 0.0);
    OlogitWork ow(ctx, cats, logistic);
    ctx->extension = &ow;
    // The fit reads the regressors of large mean and the offset about their
    // means; the cut points, with which the index is compared, take up the
    // shifts.
    MlCentring centring;
    centring.offset = true;
    centring.eqs.push_back({0, r, n - 1, -1.0});
    centring.near_span = true;
    int rc = centring.start(&ow.reader, b.data());
    // The cut points start where the offset, read about its mean, puts the
    // data: at the quantiles of the cumulative shares.
    double c = 0;
    for (int j = 0; j < n - 1; ++j) {
        c += cats->share[j];
        double cut;
        if (logistic) cut = c < 1 ? std::log(c / (1 - c)) : CUT_AT_ONE;
        else cut = num_invnorm(c);
        b[static_cast<size_t>(r + j)] = cut;
    }
    if (!rc) rc = ml_maximize(0, ctx, est_ologit_eval, b.data(), w->g.data(), w->H.data());
    // A fit that met its tolerances where the likelihood has no maximum
    // (a set of observations that the regressors keep out of a category)
    // ends as one that did not converge.
    if (!rc && !est_conv_failed(ctx->convergence)) {
        const int determined = ow.determined;
        if (ml_likelihood_flat(ctx, est_ologit_eval, b.data(), w->H.data(), k))
            ctx->convergence = EST_CONV_QUESTIONABLE;
        ow.determined = determined;
    }
    // The start (no regressor, the cut points at the shares) is the model
    // without regressors.
    if (!rc) ctx->ll_0 = ctx->ll_start;
    // The scores with respect to the index and the cut points are the same
    // in either terms.
    if (!rc && first) rc = est_ologit_scores(ctx, b.data(), first);
    // A robust variance replaces the fit's in the fit's own terms.
    int groups = 0;
    if (!rc && o.ro.robust) rc = ordered_sandwich(ctx, b.data(), w->H.data(), n - 1, o.ro, &groups);
    ctx->extension = nullptr;
    if (rc) return rc;
    // With an offset the constant-only likelihood is not that of the model
    // without regressors, and a robust variance has no likelihood ratio:
    // the test is the Wald test of the regressors, taken in the fit's terms
    // (the regressors' coefficients are zero there exactly when they are in
    // the data's: the shifts move the cut points alone).
    const int ms = mat_matsize();
    const bool wald = ctx->offset_var || o.ro.robust;
    int df = 0;
    double chi2 = 0;
    if (wald) {
        std::vector<int> cuts;
        for (int j = r; j < k; ++j) cuts.push_back(j);
        cuts.push_back(-1);
        std::vector<double> bw(b.begin(), b.begin() + k), vw(static_cast<size_t>(ms) * ms, 0.0);
        std::copy(w->H.begin(), w->H.begin() + static_cast<long>(k) * ms, vw.begin());
        if (int rc2 = est_model_wald_on(&df, &chi2, k, cuts.data(), bw.data(), vw.data())) return rc2;
    }
    // Where the fit read a column near the others' span less its fit on
    // them, its terms and the map back are kept for the tests.
    std::vector<double> map, span, v_fit, b_fit;
    const bool mapped = centring.combined_terms(b.data(), w->H.data(), k, &map, &span, &v_fit, &b_fit);
    // The variance in the fit's terms is kept for the predictions' errors:
    // the cut points take up the regressors' shifts.
    FitUnits kept;
    centring.finish(b.data(), w->H.data(), k, &kept);
    cats->n_determined = ow.determined;
    std::vector<double> mns(static_cast<size_t>(k), MISSING);
    MatHandle hm;
    mat_find("mns", &hm);
    for (int j = 0; j < r && hm.obj; ++j) mns[static_cast<size_t>(j)] = mat_get_elem(&hm, 0, j);
    std::vector<char> regs(static_cast<size_t>(r + 1) * EST_NAME_SIZE, '\0');
    HeapObject* vn = mem_obj_find("varname", OBJ_EST);
    if (vn && r > 0) mem_obj_read(vn, 0, regs.data(), r * EST_NAME_SIZE);
    est_clear(false);
    if (!mat_store_sym("VCE", w->H.data(), 0, k - 1) || !mat_store_row("mns", mns.data(), 0, k - 1) ||
        !mat_store_row("_b", b.data(), 0, k - 1))
        return ERR_HEAP_FULL;
    if (kept.k > 0)
        if (int rc2 = est_fit_units_store(kept)) return rc2;
    if (mapped)
        if (int rc2 = est_fit_map_store(map.data(), span.data(), v_fit.data(), b_fit.data(), k, k)) return rc2;
    if (int rc2 = store_names(regs, r, n - 1)) return rc2;
    if (int rc2 = ml_record_save(EST_ML_RECORD, *ctx, nullptr, cats, sizeof *cats)) return rc2;
    if (int rc2 = est_post_ml_stats(false, ctx->n_obs, ctx->ll_0, ctx->ll, r, -1, MISSING, ctx->offset_var))
        return rc2;
    if (o.ro.robust) {
        RobustRequest rr;
        rr.options = o.ro;
        est_robust_init(&rr, *ctx->model, ctx->sample);
        if (int rc2 = est_robust_post(&rr, groups)) return rc2;
    }
    if (wald)
        if (int rc2 = est_post_chi2(true, df, chi2)) return rc2;
    if (int rc2 = est_post_weight(*ctx->model)) return rc2;
    return post_cat(*cats);
}

int est_ologit_prepare(MlContext* ctx, OrderedCats* cats, const OlogitOptions& o) {
    const EstModel* model = ctx->model;
    if (int rc = est_mark_sample(*model, &ctx->sample, 1, ctx->offset_var, o.ro.cluster_var, 0)) return rc;
    // A constant while the sample is prepared, so that regressors
    // collinear with one are dropped; the cut points take its place.
    ctx->has_constant = 1;
    if (int rc = est_prepare_sample(ctx, 1)) return rc < 0 ? 2000 : rc;
    ctx->has_constant = 0;
    ctx->k = ctx->n_regressors;
    ml_weights_normalize(*model, ctx->sample);
    MlWork w;
    int rc = w.alloc();
    if (!rc) rc = est_ologit_fit(ctx, cats, &w, o);
    if (rc) {
        est_clear(false);
        return rc;
    }
    if (o.scores[0]) est_score_vars_reserve(cats->n_cat, o.scores);
    const bool lg = ctx->kind == EST_OLOGIT;
    g_est_kind = ctx->kind;
    g_est_ts_names = 0;
    if (int rc2 = res_post_e_macro("predict", lg ? "ologit_p" : "oprobi_p")) return rc2;
    return est_set_cmd_depvar(lg ? "ologit" : "oprobit", model->vars[0]);
}

void text(const std::string& s) {
    OutStyleGuard style(STYLE_TEXT);
    out_text(s.c_str());
}
void result(const std::string& s) {
    OutStyleGuard style(STYLE_RESULT);
    out_text(s.c_str());
}

// A category's value as the table shows it: through the value label of
// the dependent variable when it has one.
std::string category_text(const char* depvar, double value) {
    const int v = var_find_exact(depvar);
    if (v > 0 && var_value_label(v)[0]) {
        char buf[EST_NAME_SIZE] = {};
        HeapObject* set = lab_find_set(var_value_label(v));
        if (set && lab_value_text(set, buf, value, EST_NAME_SIZE)) {
            char cell[16];
            std::snprintf(cell, sizeof cell, "%8s", buf);
            return cell;
        }
    }
    return out_format_num("%8.0g", value);
}

std::string event_text(int j, int n) {
    if (n == 1) return std::string(13, ' ') + "1";
    std::string t = "Pr(";
    t += j > 0 ? "_cut" + std::to_string(j) + "<" : std::string(6, ' ');
    t += "xb+u";
    if (j < n - 1) t += "<_cut" + std::to_string(j + 1);
    return t + ")";
}

int est_ologit_cat_table(const MlContext& ctx, const OrderedCats& c) {
    out_newline();
    char head[32];
    std::snprintf(head, sizeof head, "%8s ", ctx.depvar);
    text(std::string(head) + "|      Probability            Observed\n");
    text("---------|-------------------------------------\n");
    for (int j = 0; j < c.n_cat; ++j) {
        result(category_text(ctx.depvar, c.values[j]));
        std::string ev = event_text(j, c.n_cat);
        ev.resize(std::max<size_t>(ev.size(), 27), ' ');
        text(" |   " + ev);
        char share[32];
        std::snprintf(share, sizeof share, "%7.4f", c.share[j]);
        result(share);
        if (int b = out_newline()) return b;
    }
    return g_interp.break_flag;
}

int est_ologit_display(const OlogitOptions& o) {
    MlContext ctx{};
    OrderedCats cats{};
    if (!ml_record_load(EST_ML_RECORD, &ctx, nullptr, &cats, sizeof cats)) return err_report(ERR_NO_ESTIMATES);
    est_header_fetch();
    if (g_out.level == LEVEL_ALL) {
        if (o.coef) {
            est_header_title(&ctx, ctx.kind == EST_OLOGIT ? "Ordered logit estimates" : "Ordered probit estimates");
            if (int b = est_header_stats(&ctx)) return b;
            est_cluster_footnote();
            est_table_begin_rule();
            est_table_label(ctx.depvar);
            est_table_header("Coef.");
            est_table_eq_header(nullptr);
            if (int rc = est_table_body(false, cats.n_cat - 1, 0)) return rc;
            est_table_end_rule();
        }
        if (cats.n_determined != 0) {
            const long nd = cats.n_determined;
            {
                OutStyleGuard style(STYLE_INPUT);
                out_text("Note: ");
            }
            result(std::to_string(nd) + " ");
            OutStyleGuard style(STYLE_INPUT);
            out_text(nd == 1 ? "observation" : "observations");
            out_text(" completely determined.  Standard errors questionable.\n");
        }
        if (o.table)
            if (int b = est_ologit_cat_table(ctx, cats)) return b;
    }
    if (est_conv_failed(ctx.convergence)) return 430;
    return g_interp.break_flag;
}

int ologit_main(int is_ologit) {
    OlogitOptions o;
    OrderedCats cats{};
    EstDriver d;
    d.kind = is_ologit ? EST_OLOGIT : EST_OPROBIT;
    d.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT | WGT_IWEIGHT;
    d.default_weight = g_set.version < OLD_WEIGHT_VERSION ? WGT_AWEIGHT : WGT_FWEIGHT;
    d.check = EstKindCheck::always;
    d.unconverged = &s_unconverged;
    d.robust = &o.ro;
    d.options = [&](bool fit, MlContext& ctx) {
        o.coef = syn_opt_present("coef", 3, 1) == 1;
        o.table = syn_opt_present("table", 1, 0) == 1;
        if (int rc = syn_opt_level(1)) return rc;
        if (!fit) return 0;
        // The marker of the current results is reset only for a new fit.
        if (int rc = est_esample_reset(&ctx.sample)) return rc;
        if (int rc = est_robust_options(&o.ro, 2, 1, 0, nullptr)) return rc;
        syn_opt_text("score", 2, o.scores, sizeof o.scores, 0);
        ctx.log = 1;
        ctx.kind = is_ologit ? EST_OLOGIT : EST_OPROBIT;
        return est_iter_options(&ctx, EST_ITER_ABBREVS);
    };
    d.fit = [&](MlContext& ctx) { return est_ologit_prepare(&ctx, &cats, o); };
    d.display = [&] { return est_ologit_display(o); };
    return est_drive(d);
}

}  // namespace

int cmd_ologit(int is_ologit) {
    MatTypeGuard est_type(OBJ_EST);
    return ologit_main(is_ologit);
}
