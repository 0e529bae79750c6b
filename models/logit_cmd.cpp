// The logit and probit commands: options, the fit and its posting, replay and the classification table.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "estimation/est_context.h"
#include "estimation/est_driver.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_iter_options.h"
#include "estimation/est_ml_record.h"
#include "estimation/est_ml_stats.h"
#include "estimation/est_model.h"
#include "estimation/est_model_wald.h"
#include "estimation/est_post.h"
#include "estimation/est_replay.h"
#include "estimation/est_results.h"
#include "estimation/est_robust.h"
#include "estimation/est_sample.h"
#include "estimation/est_table.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "estimation/ml_sandwich.h"
#include "models/logit.h"
#include "models/ml_fit.h"
#include "models/models_cmds.h"

namespace {

struct LogitOptions {
    bool tabulate = false;
    bool coef = true;
    bool odds_ratio = false;
};

// Under version 5 a weight without a kind is an analytic weight.
constexpr int OLD_WEIGHT_VERSION = 500;

// Starting value of the constant: the index whose probability is the
// sample's share of successes.
double start_constant(bool logit, double p) {
    return logit ? std::log(p / (1 - p)) : num_invnorm(p);
}

// The mean of the offset over the sample observations; 0 without one.
double offset_mean(const MlContext& ctx) {
    if (!ctx.offset_var || ctx.n_obs <= 0) return 0;
    double s = 0;
    for (int i = ctx.model->first; i <= ctx.model->last; ++i)
        if (dat_get_long(ctx.sample.code, i) != 0) s += dat_get_num(ctx.offset_var, i);
    return s / ctx.n_obs;
}

// The robust variance in the fit's terms: H (the inverse Hessian there, at
// the maximum b) becomes the sandwich, formed where the Hessian keeps its
// digits and mapped back with the coefficients. *one_cluster is set for a
// sample of a single cluster.
int logit_sandwich(MlContext* ctx, const double* b, double* H, const RobustOptions& ro, bool* one_cluster,
                   int* groups) {
    MlMeat meat;
    if (int rc = meat.init(*ctx, ro.cluster_var, ctx->k)) return rc;
    if (int rc = est_logit_meat(ctx, b, &meat)) return rc;
    RobustRequest rr;
    rr.options = ro;
    rr.n = ctx->n_obs;
    *groups = meat.groups();
    return meat.sandwich(&rr, H, mat_matsize(), one_cluster);
}

// The score variable and the robust variance's results, after the fit has
// posted its variance (the sandwich, already mapped to the data's terms).
int logit_robust(MlContext* ctx, MlWork* w, const RobustOptions& ro, int groups) {
    if (ro.score_var) {
        LogitWork lw(ctx);
        ctx->extension = &lw;
        const int rc = est_logit_scores(ro.score_var, ctx, w->b.data());
        ctx->extension = nullptr;
        if (rc) return rc;
    }
    RobustRequest rr;
    rr.options = ro;
    est_robust_init(&rr, *ctx->model, ctx->sample);
    if (ro.robust)
        if (int rc = est_robust_post(&rr, groups)) return rc;
    if (ro.score_given) return est_score_unweight(&rr);
    return 0;
}

// Whether the fit ended at a boundary: -2 (after the message) when its
// index sets the successes apart from the failures (the regressors together
// predict the outcome perfectly, as one regressor does in the sample's
// checks), 430 when a kept coefficient is left without a variance (the
// Hessian is singular there: the likelihood is flat or still rising along
// it), else 0 or the Break code. b and the variance H are in the fit's terms.
int logit_boundary(MlContext* ctx, LogitWork* lw, const double* b, const double* H) {
    MlSeparation sep;
    lw->reader.rewind();
    int rc = 0;
    while (lw->reader.next(&lw->block, &rc)) {
        const MlBlock& blk = lw->block;
        double* index = lw->xb.data();
        ml_block_index(blk, b, index);
        for (int t = 0; t < blk.n; ++t) sep.add(index[t], blk.outcome[t] != 0);
    }
    if (rc) return rc;
    if (sep.separates()) {
        out_text("regressors together predict data perfectly\n");
        return -2;
    }
    const int ms = mat_matsize();
    for (int j = 0; j < ctx->k; ++j)
        if (!(H[static_cast<size_t>(j) * ms + j] > 0)) return err_report(ERR_NO_CONVERGENCE);
    return 0;
}

int est_logit_fit(MlContext* ctx, MlWork* w, const RobustOptions& ro) {
    const bool logit = ctx->kind == EST_LOGIT;
    const int k = ctx->k;
    const double m = offset_mean(*ctx);
    const double p = ctx->y_sum / (ctx->y_sum + ctx->y_sum0);
    std::fill(w->b.begin(), w->b.end(), 0.0);
    if (ctx->has_constant) w->b[static_cast<size_t>(k - 1)] = start_constant(logit, p) - m;
    LogitWork lw(ctx);
    ctx->extension = &lw;
    // The fit reads the regressors of large mean and the offset about their
    // means; the constant, or the columns that make it up, takes up the
    // shifts. Those columns start where they take up the offset's location,
    // as the constant does.
    MlCentring centring;
    centring.offset = true;
    centring.add_equation(ctx->has_constant, 0, k - 1);
    centring.near_span = true;
    int rc = centring.start(&lw.reader, w->b.data());
    if (!rc && centring.offset_mean != 0) {
        // With the offset read about its mean the constant starts at the
        // index of the share of successes, whatever the weights.
        if (ctx->has_constant) w->b[static_cast<size_t>(k - 1)] = start_constant(logit, p);
        else centring.start_spanning_columns(w->b.data());
    }
    if (!rc)
        rc = ml_maximize(1, ctx, logit ? est_logit_eval : est_probit_eval, w->b.data(), w->g.data(),
                         w->H.data());
    if (!rc) rc = logit_boundary(ctx, &lw, w->b.data(), w->H.data());
    // A robust variance replaces the fit's in the fit's own terms.
    bool one_cluster = false;
    int groups = 0;
    if (!rc && ro.robust) rc = logit_sandwich(ctx, w->b.data(), w->H.data(), ro, &one_cluster, &groups);
    ctx->extension = nullptr;
    if (rc) return rc;
    ctx->ll_0 = ctx->has_constant && m == 0
                    ? ctx->y_sum * std::log(p) + ctx->y_sum0 * std::log(1 - p)
                    : MISSING;
    // Without a constant-only likelihood to compare with, the model test is
    // the Wald test of the coefficients.
    const bool wald = ro.robust || m != 0 || is_missing(ctx->ll_0);
    int df = ctx->n_regressors;
    double chi2 = MISSING;
    // Where the fit read columns near the others' span less their fit on
    // them, its variance there and the map back are kept for the tests, and
    // the model test is taken there: the coefficients but the constant are
    // zero in the data's terms exactly when they are in the fit's (unless
    // the offset's location sits in the columns that make up the constant).
    const int ms = mat_matsize();
    bool tested = false;
    if (centring.combined() && !one_cluster && wald && !centring.offset_in_columns()) {
        std::vector<double> bw(w->b.begin(), w->b.begin() + k), vw(static_cast<size_t>(ms) * ms, 0.0);
        std::copy(w->H.begin(), w->H.begin() + static_cast<long>(k) * ms, vw.begin());
        const int constant[] = {ctx->has_constant ? k - 1 : -1, -1};
        if (int rc2 = est_model_wald_on(&df, &chi2, k, constant, bw.data(), vw.data())) return rc2;
        tested = true;
    }
    // The map is linear, b = P b~, with the offset's mean held in b~'s intercepts.
    std::vector<double> map, span, v_fit, b_fit;
    const bool mapped =
        !one_cluster && centring.combined_terms(w->b.data(), w->H.data(), k, &map, &span, &v_fit, &b_fit);
    // The variance in the fit's terms is kept for the predictions' errors
    // and the coefficients in those terms for the model test.
    FitUnits kept;
    std::vector<double> b_kept(static_cast<size_t>(k), 0.0);
    centring.finish(w->b.data(), w->H.data(), k, &kept, b_kept.data());
    if (one_cluster) {
        kept = FitUnits{};
        est_robust_one_cluster(w->H.data(), k, ms);
    }
    // Without a constant the model test (every coefficient zero) is taken
    // in the fit's terms about the regressors' shifts: the same test as in
    // the data's terms, without the digits that the shifts cancel there.
    const bool fit_terms_test = !tested && !ctx->has_constant && kept.k == k;
    if (fit_terms_test)
        if (int rc2 = est_fit_units_wald_terms(kept, b_kept.data(), &df, &chi2)) return rc2;
    if (!mat_store_row("_b", w->b.data(), 0, k - 1) || !mat_store_sym("VCE", w->H.data(), 0, k - 1))
        return ERR_HEAP_FULL;
    if (kept.k > 0)
        if (int rc2 = est_fit_units_store(kept)) return rc2;
    if (mapped)
        if (int rc2 = est_fit_map_store(map.data(), span.data(), v_fit.data(), b_fit.data(), k, k)) return rc2;
    if (ro.robust || ro.score_var)
        if (int rc2 = logit_robust(ctx, w, ro, groups)) return rc2;
    MlClasses& classes = lw.classes;
    if (ctx->weighted && !ctx->nonfreq_weights)
        for (int y = 0; y < 2; ++y) classes.det_n[y] = static_cast<int32_t>(classes.det_w[y]);
    // A robust variance without a constant is tested in the fit's terms it
    // was taken in, when the fit kept them.
    int rc_terms = 0;
    if (wald && !tested && !fit_terms_test &&
        !(!ctx->has_constant && est_fit_units_wald(k, w->b.data(), &df, &chi2, &rc_terms))) {
        std::vector<double> bw(w->b.begin(), w->b.begin() + k);
        if (int rc2 = est_model_wald(&df, &chi2, k, ctx->has_constant != 0, bw.data(), w->H.data()))
            return rc2;
    }
    if (rc_terms) return rc_terms;
    if (int rc2 = est_post_ml_stats(wald, ctx->n_obs, ctx->ll_0, ctx->ll, df, -1, chi2, ctx->offset_var))
        return rc2;
    if (int rc2 = est_post_weight(*ctx->model)) return rc2;
    // The classification is saved as the fit's extension, for the replay.
    if (int rc2 = ml_record_save(EST_ML_RECORD, *ctx, &classes, nullptr, 0)) return rc2;
    g_est_kind = ctx->kind;
    g_est_ts_names = 0;
    if (int rc2 = res_post_e_macro("predict", logit ? "logit_p" : "probit_p")) return rc2;
    return est_set_cmd_depvar(logit ? "logit" : "probit", ctx->model->vars[0]);
}

int est_logit_run(MlContext* ctx, const RobustOptions& ro) {
    MlWork w;
    if (int rc = w.alloc()) return rc;
    const int rc = est_logit_fit(ctx, &w, ro);
    if (rc) est_clear(false);
    return rc;
}

std::string plural(long n, const char* word, const char* many) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : many);
}

int determined_note(const MlClasses& cl) {
    const long f = cl.det_n[0], s = cl.det_n[1];
    if (f + s == 0) return 0;
    OutStyleGuard style(STYLE_INPUT);
    out_newline();
    const std::string t = "Note: " + plural(f, "failure", "s") + " and " + plural(s, "success", "es") +
                          " completely determined.\n";
    return out_text(t.c_str());
}

void text(const char* s) {
    OutStyleGuard style(STYLE_TEXT);
    out_text(s);
}
void result(const std::string& s) {
    OutStyleGuard style(STYLE_RESULT);
    out_text(s.c_str());
}
std::string fmt_long(const char* f, long v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// One row of the classification table and, under weights other than
// frequency weights, its line of weighted counts.
void class_row(const char* label, long a, long b, double wa, double wb, bool wgt_line) {
    char stub[16];
    std::snprintf(stub, sizeof stub, "%8s ", label);
    text(stub);
    text("|");
    result(fmt_long(" %10ld", a) + fmt_long("  %10ld ", b));
    text("|");
    result(fmt_long(" %10ld", a + b));
    out_newline();
    if (!wgt_line) return;
    text("   (wgt) | ");
    result(out_format_num("%10.0g", wa));
    out_spaces(2);
    result(out_format_num("%10.0g", wb));
    text(" | ");
    result(out_format_num("%10.0g", wa + wb));
    out_newline();
}

int class_rule() {
    OutStyleGuard style(STYLE_TEXT);
    out_text("---------+------------------------+-----------\n");
    return g_interp.break_flag;
}

int class_table(const MlContext& ctx, const MlClasses& cl) {
    const bool freq = ctx.weighted && !ctx.nonfreq_weights;
    const bool wgt_lines = ctx.weighted && ctx.nonfreq_weights;
    long n[2][2];
    for (int y = 0; y < 2; ++y)
        for (int s = 0; s < 2; ++s)
            n[y][s] = freq ? static_cast<long>(cl.w[y][s]) : cl.n[y][s];
    out_newline();
    text("    Comparison of Outcomes and Probabilities\n");
    text(" Outcome |    Pr < .5    Pr >= .5 |      Total\n");
    class_rule();
    class_row("Failure", n[0][0], n[0][1], cl.w[0][0], cl.w[0][1], wgt_lines);
    if (wgt_lines) text("         |                        |\n");
    class_row("Success", n[1][0], n[1][1], cl.w[1][0], cl.w[1][1], wgt_lines);
    class_rule();
    class_row("Total", n[0][0] + n[1][0], n[0][1] + n[1][1], cl.w[0][0] + cl.w[1][0], cl.w[0][1] + cl.w[1][1],
              wgt_lines);
    return out_newline();
}

int est_logit_display(const LogitOptions& o) {
    if (g_out.level != LEVEL_ALL) return g_interp.break_flag;
    if (g_est_kind != EST_LOGIT && g_est_kind != EST_PROBIT) return err_report(ERR_NO_ESTIMATES);
    MlContext ctx{};
    MlClasses classes;
    if (!ml_record_load(EST_ML_RECORD, &ctx, &classes, nullptr, 0)) return err_report(ERR_NO_ESTIMATES);
    if (ctx.k > mat_matsize()) return err_report(ERR_MATSIZE);
    if (o.coef) {
        est_header_fetch();
        est_header_title(&ctx, g_est_kind == EST_LOGIT ? "Logit estimates" : "Probit estimates");
        if (int b = est_header_stats(&ctx)) return b;
        est_cluster_footnote();
        est_table_begin_rule();
        est_table_label(ctx.depvar);
        est_table_header(o.odds_ratio ? "Odds Ratio" : "Coef.");
        est_table_eq_header(nullptr);
        if (int rc = est_table_body(o.odds_ratio, 0, 0)) return rc;
        est_table_end_rule();
    }
    determined_note(classes);
    if (o.tabulate) class_table(ctx, classes);
    return g_interp.break_flag;
}

int logit_main(int is_logit) {
    LogitOptions o;
    RobustOptions ro;
    EstDriver d;
    d.kind = is_logit ? EST_LOGIT : EST_PROBIT;
    d.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT | WGT_IWEIGHT;
    d.default_weight = g_set.version < OLD_WEIGHT_VERSION ? WGT_AWEIGHT : WGT_FWEIGHT;
    d.robust = &ro;
    d.options = [&](bool fit, MlContext& ctx) {
        o.tabulate = syn_opt_present("tabulate", 2, 0) == 1;
        o.coef = syn_opt_present("coef", 3, 1) == 1;
        if (is_logit) o.odds_ratio = syn_opt_present("or", 2, 0) == 1;
        if (int rc = syn_opt_level(1)) return rc;
        if (!fit) return 0;
        // The marker of the current results is reset only for a new fit (a
        // replay keeps e(sample)), before the score variable is made.
        if (int rc = est_esample_reset(&ctx.sample)) return rc;
        if (int rc = est_robust_options(&ro, 2, 1, 2, "score")) return rc;
        ctx.has_constant = syn_opt_present("constant", 3, 1) == 1 ? 1 : 0;
        ctx.log = 1;
        if (int rc = est_iter_options(&ctx, EST_ITER_ABBREVS)) return rc;
        const bool asis = syn_opt_present("asis", 4, 0) == 1;
        ctx.kind = is_logit ? (asis ? EST_LOGIT_ASIS : EST_LOGIT) : (asis ? EST_PROBIT_ASIS : EST_PROBIT);
        return 0;
    };
    d.fit = [&](MlContext& ctx) {
        const EstModel& model = *ctx.model;
        if (ro.robust && model.weighted_as(WGT_IWEIGHT)) return err_report(ERR_IWEIGHT_ROBUST);
        if (int rc = est_mark_sample(model, &ctx.sample, 1, ro.cluster_var, ctx.offset_var, 0)) return rc;
        if (int rc = est_robust_score_var(&ro, 0)) return rc;
        if (int rc = est_prepare_sample(&ctx, 1)) return rc;
        ctx.nonfreq_weights = model.weight_given && model.wkind != WGT_FWEIGHT ? 1 : 0;
        ml_weights_normalize(model, ctx.sample);
        if (int rc = est_logit_run(&ctx, ro)) return rc;
        // A score variable named by score() stays after the command.
        if (ro.score_given && ro.score_var > g_committed_vars) dat_set_committed(ro.score_var);
        return 0;
    };
    d.display = [&] { return est_logit_display(o); };
    return est_drive(d);
}

}  // namespace

int cmd_logit(int is_logit) {
    MatTypeGuard est_type(OBJ_EST);
    return logit_main(is_logit);
}
