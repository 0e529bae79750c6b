// The mlogit command: outcomes and the base category, constraints, the fit, posting and replay.
#include <algorithm>
#include <limits>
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
#include "engine/tokenizer.h"
#include "estimation/est_constraints.h"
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
#include "estimation/est_rules.h"
#include "estimation/est_sample.h"
#include "estimation/est_table.h"
#include "matrix/mat_family.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "estimation/ml_sandwich.h"
#include "models/ml_fit.h"
#include "models/mlogit.h"
#include "models/models_cmds.h"

namespace {

// The constraint list's text is at most this long.
constexpr int CNS_TEXT_MAX = 99;

struct MlogitOptions {
    bool rrr = false;
    bool base_given = false;
    double base = 0;
    std::string cns;
    RobustOptions ro;
    char scores[TOKEN_SIZE] = {};   // score(): one new variable per equation
};

// The equations' constants (ended by -1), left out of the model test.
std::vector<int> constants_of(const MlContext& ctx, int m, int k) {
    std::vector<int> cons;
    if (ctx.has_constant)
        for (int e = 0; e < m; ++e) cons.push_back(e * k + k - 1);
    cons.push_back(-1);
    return cons;
}

// The robust variance: m equations of the k covariates (the constant last)
// with one score variable each; V holds the model variance and becomes the
// robust one, stored as "VCE"; then the Wald test of all but the constants.
int est_mlogit_robust(const MlContext& ctx, int m, int k, int first, int cluster, double* V) {
    RobustMultiRequest rq;
    est_robust_multi_init(&rq, *ctx.model);
    const int d = m * k;
    rq.k = d;
    rq.n_eq = m;
    rq.covariates.assign(static_cast<size_t>(d), 0);
    rq.eq_ranges.clear();
    rq.score_vars.clear();
    for (int e = 0; e < m; ++e) {
        for (int i = 0; i < k - ctx.has_constant; ++i) rq.covariates[e * k + i] = ctx.model->vars[i + 1];
        rq.eq_ranges.push_back({e * k, e * k + k - 1});
        rq.score_vars.push_back(first + e);
    }
    rq.list_var = ctx.sample.marker;
    rq.weight_var = ctx.weighted ? ctx.sample.weight : 0;
    rq.n = ctx.n_obs;
    rq.sum_w = ctx.n_obs;
    rq.psu_var = cluster;
    if (int rc = est_robust_vce_multi(&rq, V)) return rc;
    if (!mat_store_sym("VCE", V, 0, d - 1)) return 9803;
    std::vector<int> cons = constants_of(ctx, m, k);
    std::vector<double> b(static_cast<size_t>(d));
    MatHandle hb;
    mat_find("_b", &hb);
    mat_read_all(&hb, b.data());
    int df = 0;
    double chi2 = 0;
    if (int rc = est_model_wald_except(&df, &chi2, d, cons.data(), b.data(), V)) return rc;
    return est_post_chi2(true, df, chi2);
}

// The robust variance of the unconstrained fit in its own terms: V (the
// inverse Hessian there, at the maximum b, row stride matsize) becomes the
// sandwich, formed where the Hessian keeps its digits and mapped back with
// the coefficients. A single cluster, or too few observations, is refused
// as the robust engine refuses it.
int mlogit_sandwich(MlContext* ctx, const double* b, double* V, int m, const RobustOptions& ro, int* groups) {
    MlMeat meat;
    if (int rc = meat.init(*ctx, ro.cluster_var, ctx->k, m, 0)) return rc;
    if (int rc = est_mlogit_meat(ctx, b, &meat)) return rc;
    return meat.refusing_sandwich(ro, V, groups);
}

// Stores a rows x cols matrix of the current results from a dense array.
int store_full(const char* name, const double* a, int rows, int cols) {
    MatHandle h;
    if (!mat_create(&h, name, 1, rows, cols)) return ERR_HEAP_FULL;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) mat_set_elem(&h, i, j, a[static_cast<size_t>(i) * cols + j]);
    return 0;
}

// "_bv": the outcome values with the base moved to the end.
int store_outcome_values(const MlogitOutcomes& o) {
    std::vector<double> bv;
    for (int i = 0; i < o.n_out; ++i)
        if (i != o.base_index) bv.push_back(o.values[i]);
    bv.push_back(o.base_value);
    return store_full("_bv", bv.data(), 1, o.n_out);
}

int est_mlogit_outcomes(MlContext* ctx, MlogitOutcomes* o, const MlogitOptions& opt, double* start) {
    const int y_var = ctx->model->vars[0];
    double total = 0;
    int n = 0;
    if (int rc = ml_tally_outcomes(*ctx, y_var, o->values, o->weights, MLOGIT_MAX_OUTCOMES, -1, &o->n_out,
                                   &total, &n))
        return rc;
    o->base_index = -1;
    if (opt.base_given) {
        for (int i = 0; i < o->n_out; ++i)
            if (o->values[i] == opt.base) o->base_index = i;
        if (o->base_index < 0) return err_not_found("basecategory");
    } else {
        // The most frequent outcome, the smallest value among equals.
        for (int i = 0; i < o->n_out; ++i)
            if (o->base_index < 0 || o->weights[i] > o->weights[o->base_index]) o->base_index = i;
    }
    if (n < 2) {
        err_report(ERR_INSUFFICIENT_OBS);
        return 2000;
    }
    if (o->n_out < 2) return err_report(ERR_TOO_FEW_CATEGORIES);
    const int k = ctx->k, m = o->n_out - 1, d = k * m;
    if (d >= mat_matsize()) return err_report(ERR_MATSIZE);
    o->base_value = o->values[o->base_index];
    ctx->k = ctx->k_all = d;
    ctx->n_ancillary = 0;
    std::fill(start, start + d, 0.0);
    if (ctx->has_constant)
        for (int e = 0, i = 0; i < o->n_out; ++i) {
            if (i == o->base_index) continue;
            start[e * k + k - 1] = std::log(o->weights[i] / o->weights[o->base_index]);
            ++e;
        }
    if (int rc = store_outcome_values(*o)) return rc;
    if (int rc = est_outcome_names_build(y_var)) return rc;
    if (int rc = store_full("_b", start, m, k)) return rc;
    if (!opt.cns.empty()) {
        if (int rc = est_cns_build(EST_MLOGIT, opt.cns.c_str())) return rc;
        est_cns_show(EST_MLOGIT);
        out_newline();
    }
    (void)total;
    return 0;
}

// Per regressor and outcome the smallest and largest value over the sample
// (lo and hi, regressor j's outcome r at j * n_out + r), compared as the
// doubles they are. 0 or the Break code.
int outcome_ranges(const MlContext& ctx, const MlogitOutcomes& o, std::vector<double>* lo, std::vector<double>* hi) {
    const EstModel& model = *ctx.model;
    const int nreg = model.nvars - 1, n_out = o.n_out;
    const bool weighted = model.weight_given != 0;
    const auto cells = static_cast<size_t>(nreg) * static_cast<size_t>(n_out);
    constexpr double NONE = std::numeric_limits<double>::infinity();
    lo->assign(cells, NONE);
    hi->assign(cells, -NONE);
    for (int i = model.first; i <= model.last; ++i) {
        if (int b = sys_poll_step()) return b;
        if (dat_get_long(ctx.sample.code, i) == 0) continue;
        if (weighted && !(dat_get_num(ctx.sample.weight, i) > 0)) continue;
        const double y = dat_get_num(model.vars[0], i);
        const double* at = std::lower_bound(o.values, o.values + n_out, y);
        if (at == o.values + n_out || *at != y) continue;
        const auto out = static_cast<size_t>(at - o.values);
        for (int j = 0; j < nreg; ++j) {
            const double x = model.ops[j + 1].ops ? model.value(j + 1, i) : dat_get_num(model.vars[j + 1], i);
            const size_t c = static_cast<size_t>(j) * n_out + out;
            (*lo)[c] = std::min((*lo)[c], x);
            (*hi)[c] = std::max((*hi)[c], x);
        }
    }
    return 0;
}

// Regressor j's range over every outcome but r.
void other_range(const std::vector<double>& lo, const std::vector<double>& hi, int j, int r, int n_out, double* lo_other,
                 double* hi_other) {
    *lo_other = std::numeric_limits<double>::infinity();
    *hi_other = -*lo_other;
    for (int q = 0; q < n_out; ++q) {
        if (q == r) continue;
        *lo_other = std::min(*lo_other, lo[static_cast<size_t>(j) * n_out + q]);
        *hi_other = std::max(*hi_other, hi[static_cast<size_t>(j) * n_out + q]);
    }
}

// Prints "<condition> predicts outcome <y><eq><value> perfectly".
void print_predicts(const EstModel& model, int j, double value, int op, const char* eq, double outcome) {
    EstRule rule = est_rule_for_element(model, j + 1);
    rule.value = value;
    // The condition first: the number's text lives in a buffer that the
    // next formatting reuses.
    const std::string condition = est_rule_condition(rule, op);
    const char* v = out_format_num("%9.0g", outcome);
    while (*v == ' ') ++v;
    out_text((condition + " predicts outcome " + var_name(model.vars[0]) + eq + v + " perfectly\n").c_str());
}

// Asks found(j, r, lo_r, hi_r, lo_other, hi_other) of every regressor j
// and outcome r, with the regressor's range over that outcome's
// observations and over the other outcomes'. -2 at the first where found
// is true (it has printed its message), else 0 or the Break code.
template <class Found>
int each_outcome_range(const MlContext& ctx, const MlogitOutcomes& o, Found found) {
    const int nreg = ctx.model->nvars - 1, n_out = o.n_out;
    if (nreg <= 0) return 0;
    std::vector<double> lo, hi;
    if (int rc = outcome_ranges(ctx, o, &lo, &hi)) return rc;
    for (int j = 0; j < nreg; ++j)
        for (int r = 0; r < n_out; ++r) {
            const size_t c = static_cast<size_t>(j) * n_out + r;
            double lo_other, hi_other;
            other_range(lo, hi, j, r, n_out, &lo_other, &hi_other);
            if (found(j, r, lo[c], hi[c], lo_other, hi_other)) return -2;
        }
    return 0;
}

// An outcome that one regressor sets apart from every other outcome (all
// its values below, or all above, the others') has no finite maximum: its
// coefficients grow without end. The fit is refused with the regressor and
// outcome named, as logit refuses a regressor that predicts its outcome
// perfectly. Without a constant the index cannot take up the value that
// splits the outcomes, and only a split at 0 sets one apart. -2 when an
// outcome is set apart (the message printed), else 0 or the Break code.
int separated_outcome(const MlContext& ctx, const MlogitOutcomes& o) {
    const bool shift = ctx.has_constant != 0;
    return each_outcome_range(ctx, o, [&](int j, int r, double lo_r, double hi_r, double lo_other, double hi_other) {
        const bool below = hi_r < lo_other, above = lo_r > hi_other;
        if (!below && !above) return false;
        if (!shift && (below ? !(hi_r <= 0 && 0 <= lo_other) : !(hi_other <= 0 && 0 <= lo_r))) return false;
        print_predicts(*ctx.model, j, below ? hi_r : hi_other, below ? COND_LE2 : COND_GT, "==", o.values[r]);
        return true;
    });
}

// An outcome that one regressor sets apart from the others but for ties at
// one value t (its values all at or below t and the others' all at or above
// it, or the reverse): moving that outcome's index along the regressor,
// less t, never lowers the likelihood and raises it wherever the regressor
// differs from t, so the likelihood has no maximum and the outcome's
// coefficients only drift. Without a constant the index cannot take t up,
// and t must be 0. The side beyond t is named and -2 returned; else 0 or
// the Break code.
int quasi_separated_outcome(const MlContext& ctx, const MlogitOutcomes& o) {
    const bool shift = ctx.has_constant != 0;
    return each_outcome_range(ctx, o, [&](int j, int r, double lo_r, double hi_r, double lo_other, double hi_other) {
        for (const bool below : {true, false}) {
            // Outcome r on the low side of t (below) or the high side.
            const double t = below ? hi_r : lo_r;
            const double edge = below ? lo_other : hi_other;
            if (below ? !(t <= edge) : !(t >= edge)) continue;
            if (!shift && t != 0) continue;
            // Only ties at t: no observation moves the likelihood.
            const bool r_beyond = below ? lo_r < t : hi_r > t;
            const bool others_beyond = below ? hi_other > t : lo_other < t;
            if (!r_beyond && !others_beyond) continue;
            if (others_beyond)
                print_predicts(*ctx.model, j, t, below ? COND_GT : COND_LT, "!=", o.values[r]);
            else
                print_predicts(*ctx.model, j, t, below ? COND_LT : COND_GT, "==", o.values[r]);
            return true;
        }
        return false;
    });
}

// Whether the fit ended at a boundary. An outcome that one regressor sets
// apart but for ties at one value is named and the fit ends with
// "convergence not achieved" (430), whichever the base. An outcome that the regressors
// together set apart from the others (whichever is the base) has no finite
// maximum: its coefficients grow without end. The unconstrained fit's own
// indexes show it when their difference for some pair of equations
// separates the outcome; it is named and -2 returned. Otherwise a fit with
// a parameter the final Hessian could not invert (a dropped pivot leaves
// its variance zero) has not reached a maximum either: the outcome its
// probabilities classify without error is named (-2), or "convergence not
// achieved" (430).
int unfitted_outcome(MlContext* ctx, const MlWork* w) {
    const MlogitWork* mw = static_cast<const MlogitWork*>(ctx->extension);
    int outcome = -1;
    if (!mw->out->constrained) {
        if (int rc = quasi_separated_outcome(*ctx, *mw->out)) return rc == -2 ? err_report(ERR_NO_CONVERGENCE) : rc;
        if (int rc = est_mlogit_separated(ctx, w->b.data(), &outcome)) return rc;
    }
    if (outcome < 0) {
        const int ms = mat_matsize();
        bool singular = false;
        for (int i = 0; i < ctx->k && !singular; ++i)
            singular = !(w->H[static_cast<size_t>(i) * ms + i] > 0);
        if (!singular) return 0;
        if (int rc = est_mlogit_classified(ctx, w->b.data(), &outcome)) return rc;
        if (outcome < 0) return err_report(ERR_NO_CONVERGENCE);
    }
    const char* v = out_format_num("%9.0g", mw->out->values[outcome]);
    while (*v == ' ') ++v;
    out_text((std::string("regressors together predict outcome ") + var_name(ctx->model->vars[0]) + "==" + v +
              " perfectly\n").c_str());
    return -2;
}

int post_results(const MlContext& ctx, const MlogitOutcomes& o, const MlogitOptions& opt) {
    int rc = res_post_e_macro("predict", "mlogit_p");
    if (!rc) rc = est_set_cmd_depvar("mlogit", ctx.model->vars[0]);
    if (!rc) rc = res_post_e_scalar("basecat", o.base_value);
    if (!rc) rc = res_post_e_scalar("ibasecat", o.base_index + 1);
    if (!rc) rc = res_post_e_scalar("k_cat", o.n_out);
    if (!rc && !opt.cns.empty()) rc = res_post_e_macro("cnslist", opt.cns.c_str());
    if (!rc) rc = est_post_weight(*ctx.model);
    if (rc) return rc;
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, "cat", 'e');
    std::vector<double> v(o.values, o.values + o.n_out);
    rc = mat_store_named(internal, 1, v.data(), o.n_out, 1, o.n_out, mat_default_stripe('r', 1),
                         mat_default_stripe('c', o.n_out));
    mat_current_type = OBJ_EST;
    (void)ctx;
    return rc;
}

int est_mlogit_fit(MlContext* ctx, MlogitOutcomes* o, MlWork* w, const MlogitOptions& opt) {
    const int m = o->n_out - 1, d = ctx->k, k = d / m, ms = mat_matsize();
    std::vector<double> start(w->b.begin(), w->b.begin() + d);
    MlogitMap map;
    if (o->constrained) {
        if (int rc = est_mlogit_cns_map(d, &map)) return rc;
        o->map = &map;
        ctx->k = d - map.r;
        est_mlogit_map_start(map, start.data(), w->b.data());
    }
    MlogitWork mw(ctx, o, k);
    ctx->extension = &mw;
    // An unconstrained fit reads the regressors about their means, each
    // equation's constant taking up the shift; constraints are stated in
    // the data's terms, and a constrained fit reads the data as they are.
    MlCentring centring;
    if (!o->constrained) {
        for (int e = 0; e < m; ++e) centring.add_equation(ctx->has_constant, e * k, e * k + k - 1);
        centring.near_span = true;
        centring.n_equations = m;
    }
    int rc = centring.start(&mw.reader, w->b.data());
    // Constraints leave coefficients that are combinations of columns.
    if (o->constrained) ctx->columns_decided = 0;
    if (!rc) rc = ml_maximize(1, ctx, est_mlogit_eval, w->b.data(), w->g.data(), w->H.data());
    // The start (the constants alone) is the constant-only model.
    if (!rc) ctx->ll_0 = ctx->ll_start;
    if (!rc) rc = unfitted_outcome(ctx, w);
    // The unconstrained fit's robust variance replaces its own in the fit's
    // terms, and its model test (every coefficient but the constants zero:
    // the same test in those terms, where the shifts move the constants
    // alone) is taken there.
    const bool own_robust = opt.ro.robust && !o->constrained;
    int groups = 0, df_wald = 0;
    double chi2_wald = 0;
    if (!rc && own_robust) rc = mlogit_sandwich(ctx, w->b.data(), w->H.data(), m, opt.ro, &groups);
    if (!rc && own_robust) {
        std::vector<int> cons = constants_of(*ctx, m, k);
        std::vector<double> bw(w->b.begin(), w->b.begin() + d), vw(static_cast<size_t>(ms) * ms, 0.0);
        std::copy(w->H.begin(), w->H.begin() + static_cast<long>(d) * ms, vw.begin());
        rc = est_model_wald_on(&df_wald, &chi2_wald, d, cons.data(), bw.data(), vw.data());
    }
    if (rc) {
        ctx->extension = nullptr;
        return rc;
    }
    // The variance in the fit's terms is kept for the predictions' errors.
    FitUnits kept;
    // Where it read a column near the others' span less its fit on them,
    // its terms there and the map back are kept for the tests.
    std::vector<double> p_fit, a_fit, v_fit, b_fit;
    const bool mapped = centring.combined_terms(w->b.data(), w->H.data(), d, &p_fit, &a_fit, &v_fit, &b_fit);
    centring.finish(w->b.data(), w->H.data(), d, &kept);
    const int free = ctx->k;
    std::vector<double> b(static_cast<size_t>(d));
    if (o->constrained) {
        est_mlogit_map_b(map, w->b.data(), b.data());
        est_mlogit_map_vce(map, w->H.data(), ms);
    } else {
        std::copy(w->b.begin(), w->b.begin() + d, b.begin());
    }
    ctx->k = d;
    if (!mat_store_sym("VCE", w->H.data(), 0, d - 1) || store_full("_b", b.data(), m, k)) rc = ERR_HEAP_FULL;
    if (!rc && kept.k > 0) rc = est_fit_units_store(kept);
    if (!rc && mapped) rc = est_fit_map_store(p_fit.data(), a_fit.data(), v_fit.data(), b_fit.data(), d, d);
    if (!rc) {
        const int df_m = ctx->has_constant ? free - m : free;
        rc = est_post_ml_stats(false, ctx->n_obs, ctx->ll_0, ctx->ll, df_m, -1, MISSING, 0);
    }
    if (!rc) rc = ml_record_save(EST_ML_RECORD, *ctx, nullptr, nullptr, 0);
    if (!rc) {
        MlogitOutcomes saved = *o;
        saved.map = nullptr;
        saved.cns_text = nullptr;
        mem_obj_free_named("mlogit", OBJ_EST);
        if (!mem_obj_create("mlogit", OBJ_EST, o->n_out, &saved, sizeof saved)) rc = ERR_HEAP_FULL;
    }
    if (!rc) {
        g_est_kind = EST_MLOGIT;
        g_est_ts_names = 0;
        rc = post_results(*ctx, *o, opt);
    }
    int first = 0;
    if (!rc)
        rc = est_score_vars_new(*ctx->model, &ctx->sample, &first, opt.ro.robust && !own_robust, opt.scores, m, 1);
    if (!rc && first) {
        MlogitWork sw(ctx, o, k);
        ctx->extension = &sw;
        rc = est_mlogit_scores(ctx, b.data(), first);
    }
    if (!rc && opt.ro.robust && !own_robust) rc = est_mlogit_robust(*ctx, m, k, first, opt.ro.cluster_var, w->H.data());
    if (!rc && own_robust) {
        RobustRequest rr;
        rr.options = opt.ro;
        est_robust_init(&rr, *ctx->model, ctx->sample);
        rc = est_robust_post(&rr, groups);
        if (!rc) rc = est_post_chi2(true, df_wald, chi2_wald);
    }
    if (!rc && opt.scores[0]) est_score_vars_reserve(m, opt.scores);
    ctx->extension = nullptr;
    o->map = nullptr;
    return rc;
}

int est_mlogit_display(bool rrr) {
    if (g_est_kind != EST_MLOGIT) return err_report(ERR_NO_ESTIMATES);
    MlContext ctx{};
    if (!ml_record_load(EST_ML_RECORD, &ctx, nullptr, nullptr, 0)) return err_report(ERR_NO_ESTIMATES);
    MlogitOutcomes o{};
    HeapObject* obj = mem_obj_find("mlogit", OBJ_EST);
    if (!obj) return err_report(ERR_NO_ESTIMATES);
    mem_obj_read(obj, 0, &o, sizeof o);
    est_header_fetch();
    if (g_out.level != LEVEL_ALL) return g_interp.break_flag;
    est_header_title(&ctx, "Multinomial regression");
    if (int b = est_header_stats(&ctx)) return b;
    est_cluster_footnote();
    est_table_begin_rule();
    est_table_label(ctx.depvar);
    est_table_header(rrr ? "RRR" : "Coef.");
    for (int e = 0; e < o.n_out - 1; ++e) {
        est_table_eq_header(est_outcome_name(e).c_str());
        if (int rc = est_table_body(rrr, 0, e)) return rc;
    }
    est_table_end_rule();
    OutStyleGuard style(STYLE_INPUT);
    const std::string note = std::string("(Outcome ") + ctx.depvar + "==" + est_outcome_name(o.n_out - 1) +
                             " is the comparison group)\n";
    return out_text(note.c_str());
}

int mlogit_main() {
    MlogitOptions opt;
    EstDriver d;
    d.kind = EST_MLOGIT;
    d.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT | WGT_IWEIGHT;
    d.default_weight = WGT_FWEIGHT;
    d.robust = &opt.ro;
    d.options = [&](bool fit, MlContext& ctx) {
        if (int rc = syn_opt_level(1)) return rc;
        opt.rrr = syn_opt_present("rrr", 2, 0) == 1;
        if (!fit) return 0;
        double base = 0;
        if (syn_opt_numbers("basecategory", 1, &base, 1, 0) == 1) {
            opt.base_given = true;
            opt.base = base;
        }
        // "c(...)" takes an argument, so it is constraints(); "c" alone and
        // "noc" are the constant option.
        char text[CNS_TEXT_MAX + 2] = {};
        if (syn_opt_text("constraints", 1, text, sizeof text, 20) && *text) opt.cns = text;
        ctx.has_constant = syn_opt_present("constant", 1, 1) == 1 ? 1 : 0;
        if (int rc = est_esample_reset(&ctx.sample)) return rc;
        if (int rc = est_robust_options(&opt.ro, 2, 2, 0, nullptr)) return rc;
        syn_opt_text("score", 2, opt.scores, sizeof opt.scores, 0);
        ctx.log = 1;
        ctx.kind = EST_MLOGIT;
        return est_iter_options(&ctx, EST_ITER_ABBREVS_NO_OFFSET);
    };
    d.fit = [&](MlContext& ctx) {
        if (int rc = est_mark_sample(*ctx.model, &ctx.sample, 1, opt.ro.cluster_var, 0, 0)) return rc;
        if (int rc = est_prepare_sample(&ctx, 1)) return rc;
        ml_weights_normalize(*ctx.model, ctx.sample);
        MlWork w;
        if (int rc = w.alloc()) return rc;
        MlogitOutcomes o{};
        o.constrained = opt.cns.empty() ? 0 : 1;
        o.cns_text = opt.cns.c_str();
        int rc = est_mlogit_outcomes(&ctx, &o, opt, w.b.data());
        if (!rc) rc = separated_outcome(ctx, o);
        if (!rc) rc = est_mlogit_fit(&ctx, &o, &w, opt);
        if (rc) est_clear(false);
        return rc;
    };
    d.display = [&] { return est_mlogit_display(opt.rrr); };
    return est_drive(d);
}

}  // namespace

int cmd_mlogit(int) {
    MatTypeGuard est_type(OBJ_EST);
    return mlogit_main();
}
