// The cox command: its options and their checks, the variables it creates, the fit's saved macros and the display of the results.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/changed.h"
#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_context.h"
#include "estimation/est_driver.h"
#include "estimation/est_iter_options.h"
#include "estimation/est_ml_record.h"
#include "estimation/est_model.h"
#include "estimation/est_moments.h"
#include "estimation/est_post.h"
#include "estimation/est_replay.h"
#include "estimation/est_results.h"
#include "estimation/est_robust.h"
#include "estimation/est_sample.h"
#include "estimation/est_table.h"
#include "matrix/mat_store.h"
#include "models/cox.h"
#include "models/fit_within.h"
#include "models/ml_fit.h"
#include "models/models_cmds.h"

namespace {

// The longest e(strata) and e(t0) or e(tvid) texts the display reads.
constexpr int STRATA_TEXT_MAX = 50;
constexpr int NAME_TEXT_MAX = 9;
// The "Stratified by" line ends at column 78.
constexpr int STRATA_LINE_PAD = 64;
// A residual option's "stub*" form is at most this long.
constexpr int STUB_TEXT_MAX = 9;

struct DisplayOptions {
    bool coef = true;
    bool hr = false;
    bool header = true;
};

// The e(ties) and e(method) words of the methods, by CoxTies.
const char* method_word(int ties) {
    switch (ties) {
    case COX_EFRON: return "efron";
    case COX_EXACTP: return "partial";
    case COX_EXACTM: return "marginal";
    default: return "breslow";
    }
}

const char* ties_text(const char* ties) {
    static const struct {
        const char* word;
        const char* text;
    } table[] = {{"none", " -- no ties"},
                 {"breslow", " -- Breslow method for ties"},
                 {"efron", " -- Efron method for ties"},
                 {"partial", " -- exact partial likelihood"},
                 {"marginal", " -- exact marginal likelihood"}};
    for (const auto& t : table)
        if (std::strcmp(ties, t.word) == 0) return t.text;
    return "";
}

// A new double variable holding missing; its number, or minus a code.
int new_missing_var(const char* name) {
    const int check = var_lookup(name, VAR_LOOKUP_NEW);
    if (check < 0) return check;
    if (int rc = var_add(name, ST_DOUBLE)) return -rc;
    const int v = g_ds.nvar;
    for (int i = 1; i <= g_ds.nobs; ++i) dat_put_num(v, i, MISSING);
    return v;
}

// Whether this run makes the variables the options name: under by only
// the last group does.
bool makes_variables() { return g_flags.by_state == 0 || g_flags.last_by_group; }

// basesurv(), basehazard(), basechazard(): one new variable.
int base_option(const char* name, int* var) {
    char word[NAME_TEXT_MAX];
    syn_opt_text(name, 5, word, sizeof word, 1);
    *var = 0;
    if (!*word || !makes_variables()) return 0;
    const int v = new_missing_var(word);
    if (v < 0) return -v;
    *var = v;
    return 0;
}

// esr(), schoenfeld(), scaledsch(): k new names, or "stub*" for stub1 ..
// stubk; the first of the k consecutive variables into *first.
int resid_option(const char* name, int k, int* first, bool* given) {
    char text[TOKEN_SIZE];
    syn_opt_text(name, 3, text, sizeof text, 0);
    *first = 0;
    *given = *text != '\0';
    if (!*given) return 0;
    std::vector<std::string> words;
    for (const char* p = text; *p;) {
        while (*p == ' ') ++p;
        const char* q = p;
        while (*q && *q != ' ') ++q;
        if (q > p) words.emplace_back(p, q);
        p = q;
    }
    std::vector<std::string> names;
    const std::string& w0 = words[0];
    if (words.size() == 1 && w0.size() > 1 && w0.back() == '*' && w0.size() <= STUB_TEXT_MAX &&
        w0.find('*') == w0.size() - 1) {
        for (int j = 1; j <= k; ++j) names.push_back(w0.substr(0, w0.size() - 1) + std::to_string(j));
    } else if (static_cast<int>(words.size()) == k) {
        names = words;
        for (const std::string& w : words)
            if (w.find('*') != std::string::npos) names.clear();
    }
    if (k == 0 || static_cast<int>(names.size()) != k) {
        const std::string msg = std::string(name) + "() incorrectly specified\n";
        out_styled(STYLE_ERROR, msg.c_str());
        return 198;
    }
    if (!makes_variables()) return 0;
    for (const std::string& nm : names) {
        const int v = new_missing_var(nm.c_str());
        if (v < 0) return -v;
        if (!*first) *first = v;
    }
    return 0;
}

// Reads the ties options into c->ties; 198 for more than one.
int ties_options(CoxContext* c) {
    static const struct {
        const char* name;
        int min;
        int ties;
    } table[] = {{"breslow", 3, COX_BRESLOW}, {"efron", 3, COX_EFRON}, {"exactp", 6, COX_EXACTP}, {"exactm", 6, COX_EXACTM}};
    int seen = 0;
    for (const auto& t : table)
        if (syn_opt_present(t.name, t.min, 0) == 1) {
            c->ties = t.ties;
            ++seen;
        }
    if (seen <= 1) return 0;
    out_styled(STYLE_ERROR, "must choose only one of: breslow, efron, exactp, exactm\n");
    return 198;
}

int one_var(const char* name, int min) {
    int v = 0;
    return syn_opt_varlist(name, min, &v, 1) == 1 ? v : 0;
}

// The options of a fit, in the order they are read.
int fit_options(CoxContext* c, MlContext* ctx) {
    if (int rc = ties_options(c)) return rc;
    ctx->log = 1;
    if (int rc = est_iter_options(ctx, EST_ITER_ABBREVS)) return rc;
    c->offset_var = ctx->offset_var;
    if (int rc = est_robust_options(&c->ro, 2, 1, 2, "mgale")) return rc;
    c->mgale_var = c->ro.score_var;
    c->ro.score_var = 0;
    c->dead_var = one_var("dead", 1);
    c->t0_var = one_var("t0", 2);
    if (!c->t0_var) {
        c->id_var = one_var("id", 1);
        if (!c->id_var) {
            c->id_var = one_var("tvid", 1);
            c->id_is_tvid = c->id_var != 0;
        }
    }
    c->n_strata = syn_opt_varlist("strata", 2, c->strata, COX_MAX_STRATA);
    c->refine = syn_opt_present("refine", 3, 1) == 1;
    c->adjust = syn_opt_present("adjust", 3, 1) == 1;
    if (int rc = base_option("basesurv", &c->basesurv_var)) return rc;
    if (int rc = base_option("basehazard", &c->basehazard_var)) return rc;
    if (int rc = base_option("basechazard", &c->basechazard_var)) return rc;
    const int k = g_parsed.nvars - 1;
    if (int rc = resid_option("esr", k, &c->esr_first, &c->esr_given)) return rc;
    if (int rc = resid_option("schoenfeld", k, &c->sch_first, &c->sch_given)) return rc;
    if (int rc = resid_option("scaledsch", k, &c->scaled_first, &c->scaled_given)) return rc;
    c->testb = syn_opt_present("TESTB", 5, 0) == 1;
    return 0;
}

int refuse(const char* text) {
    out_styled(STYLE_ERROR, text);
    return 101;
}

// The combinations a fit of the model refuses.
int refused(const CoxContext& c, const EstModel& model) {
    const bool weighted = model.weight_given;
    const bool exact = c.ties == COX_EXACTP || c.ties == COX_EXACTM;
    if (c.ties == COX_EXACTP && weighted) return refuse("weights not allowed with exactp option\n");
    if (c.ties == COX_EFRON && weighted) return refuse("weights not allowed with efron option\n");
    if (exact && c.ro.robust) {
        std::string s = "may not specify both exact";
        s += c.ties == COX_EXACTP ? "p" : "m";
        s += weighted ? " option and pweights\n" : " and robust options\n";
        return refuse(s.c_str());
    }
    if (exact && (c.sch_given || c.scaled_given))
        return refuse("schoenfeld residuals not available with exact options\n");
    if (c.ro.robust && model.weighted_as(WGT_IWEIGHT)) return err_report(ERR_IWEIGHT_ROBUST);
    return 0;
}

// The macros and e() texts of the strata, entry and ties.
int post_macros(const CoxContext& c) {
    std::string strata;
    for (int j = 0; j < c.n_strata; ++j) {
        if (j) strata += ' ';
        strata += var_name(c.strata[j]);
    }
    if (int rc = mac_put("S_E_svn", strata.c_str())) return rc;
    if (int rc = res_post_e_macro("strata", strata.c_str())) return rc;
    if (c.id_var) {
        if (int rc = mac_put("S_E_tvid", var_name(c.id_var))) return rc;
        if (int rc = res_post_e_macro("tvid", var_name(c.id_var))) return rc;
    } else if (c.t0_var) {
        if (int rc = mac_put("S_E_t0", var_name(c.t0_var))) return rc;
        if (int rc = res_post_e_macro("t0", var_name(c.t0_var))) return rc;
    }
    const char* method = method_word(c.ties);
    if (int rc = res_post_e_macro("method", method)) return rc;
    return res_post_e_macro("ties", c.ties_seen ? method : "none");
}

// Scratch variables: the weight and sample code of the shared sample (the
// preparation reads both), and the score residuals of a robust variance
// when esr() was not given.
int scratch_vars(CoxContext* c, const EstModel& model, EstSampleVars* sample) {
    const int wv = var_add_scratch(ST_DOUBLE, 1);
    if (wv < 0) return -wv;
    const int code = var_add_scratch(ST_LONG, 1);
    if (code < 0) return -code;
    sample->weight = wv;
    sample->code = code;
    sample->marker = var_find_exact(EST_ESAMPLE_NAME);
    if (c->ro.robust && !c->esr_first) {
        const int k = model.nvars - 1;
        for (int j = 0; j < k; ++j) {
            const int v = var_add_scratch(ST_DOUBLE, 1);
            if (v < 0) return -v;
            if (j == 0) c->esr_first = v;
        }
    }
    return 0;
}

// Whether each sample position is at risk at a failure time of its stratum
// whose term reads the covariates: the partial likelihood reads no other.
// A subject is, where such a failure group lies between its entry record
// and its exit record (the exit included: failures sort before censorings
// at one time, and a failure is in its own risk set). A group reads nothing
// where its risk set is one subject, nor under the exact methods where all
// the risk set fails (the likelihood conditions on who fails together).
std::vector<unsigned char> at_risk_of_failure(const CoxContext& c) {
    const bool exact = c.ties == COX_EXACTP || c.ties == COX_EXACTM;
    std::vector<int> before(static_cast<size_t>(c.n), 0);
    std::vector<unsigned char> read(static_cast<size_t>(c.n), 0);
    int groups = 0, at_risk = 0;
    const int n_rec = static_cast<int>(c.rec.size());
    for (int p = 0; p < n_rec;) {
        if (c.stratum_start[static_cast<size_t>(p)]) at_risk = 0;
        const int r = c.rec[static_cast<size_t>(p)];
        const auto s = static_cast<size_t>(cox_rec_obs(r));
        const unsigned char code = cox_rec_code(c, r);
        if (code != COX_FAIL) {
            if (code == COX_ENTRY) {
                before[s] = groups;
                ++at_risk;
            } else {
                read[s] = groups > before[s] ? 1 : 0;
                --at_risk;
            }
            ++p;
            continue;
        }
        const int e = cox_fail_group_end(c, p);
        const int d = e - p;
        if (at_risk > d || (!exact && d > 1)) ++groups;
        for (int q = p; q < e; ++q) {
            const auto f = static_cast<size_t>(cox_rec_obs(c.rec[static_cast<size_t>(q)]));
            read[f] = groups > before[f] ? 1 : 0;
        }
        at_risk -= d;
        p = e;
    }
    return read;
}

// Covariates that do not vary within the strata among the subjects at risk
// at a failure, or whose variation there the others make up, are the
// strata's own baseline hazards over again, or carry nothing the likelihood
// reads: each goes with its note, as the preparation drops a covariate the
// others determine, judged by the same rule on the weighted covariates
// about the strata's own means. The records keep the covariates kept.
int drop_within_strata(CoxContext* c, EstModel* model) {
    const int k = c->k;
    if (k <= 0) return 0;
    const std::vector<unsigned char> read = at_risk_of_failure(*c);
    // The covariates are held less their strata's means: their size is
    // that of the means.
    std::vector<double> size(static_cast<size_t>(k), 0.0);
    double total = 0;
    int n_read = 0;
    for (int s = 0; s < c->n; ++s) {
        if (!read[static_cast<size_t>(s)]) continue;
        const double w = c->w[static_cast<size_t>(s)];
        const double* m = c->xmean.data() + static_cast<size_t>(c->stratum[static_cast<size_t>(s)]) * k;
        for (int j = 0; j < k; ++j) size[static_cast<size_t>(j)] += w * m[j] * m[j];
        total += w;
        ++n_read;
    }
    for (double& v : size) v = total > 0 ? std::sqrt(v / total) : 0.0;
    // The subjects read, copied only where some are not.
    std::vector<double> x, w;
    std::vector<int> stratum;
    if (n_read < c->n) {
        for (int s = 0; s < c->n; ++s) {
            if (!read[static_cast<size_t>(s)]) continue;
            const double* xs = c->x.data() + static_cast<size_t>(s) * k;
            x.insert(x.end(), xs, xs + k);
            w.push_back(c->w[static_cast<size_t>(s)]);
            stratum.push_back(c->stratum[static_cast<size_t>(s)]);
        }
    }
    const bool all = n_read == c->n;
    FitWithinColumns cols;
    cols.n = n_read;
    cols.k = k;
    cols.x = all ? c->x.data() : x.data();
    cols.group = all ? c->stratum.data() : stratum.data();
    cols.groups = c->n_str;
    cols.w = all ? c->w.data() : w.data();
    cols.size = size.data();
    std::vector<unsigned char> kept;
    if (int rc = est_within_kept(cols, &kept)) return rc;
    if (std::all_of(kept.begin(), kept.end(), [](unsigned char v) { return v != 0; })) return 0;
    int removed = 0;
    if (int rc = est_within_drop(model, kept, &removed)) return rc;
    // The kept covariates' columns of the records and their means.
    const int kk = k - removed;
    auto compact = [&](std::vector<double>* v, int rows) {
        size_t at = 0;
        for (int r = 0; r < rows; ++r)
            for (int j = 0; j < k; ++j)
                if (kept[static_cast<size_t>(j)]) (*v)[at++] = (*v)[static_cast<size_t>(r) * k + j];
        v->resize(at);
    };
    compact(&c->x, c->n);
    compact(&c->xmean, c->n_str);
    c->k = kk;
    return 0;
}

// The fit marks the sample of the model ctx carries itself.
int est_cox_fit(CoxContext* c, MlContext* ctx) {
    EstModel* model = ctx->model;
    c->time_var = model->vars[0];
    c->weighted = model->weight_given != 0;
    if (int rc = scratch_vars(c, *model, &ctx->sample)) return rc;
    if (int rc = est_cox_mark_sample(c, *model, ctx->sample)) return rc;
    est_clear(false);
    ctx->kind = EST_COX;
    ctx->has_constant = 1;
    // The residual variables follow the covariates as typed; the preparation
    // may drop collinear ones, so each kept covariate's position is found.
    const std::vector<int> typed(model->vars.data() + 1, model->vars.data() + model->nvars);
    c->k_typed = static_cast<int>(typed.size());
    // The columns are decided within the strata (one without strata()), on
    // the subjects the likelihood reads, after the records are made.
    ctx->within_groups = 1;
    if (int rc = est_prepare_sample(ctx, 1)) return rc < 0 ? 2000 : rc;
    ctx->weighted = c->weighted ? 1 : 0;
    ctx->nonfreq_weights = c->weighted && model->wkind != WGT_FWEIGHT ? 1 : 0;
    ctx->n_obs = c->n_obs;
    const bool counted = c->weighted && (model->wkind == WGT_FWEIGHT || model->wkind == WGT_IWEIGHT);
    if (counted) {
        if (int rc = est_weight_count_check(c->sum_w)) return rc;
        const double r = std::floor(c->sum_w + 0.5);
        if (r > 0 && r < 2147483647.0) ctx->n_obs = static_cast<int32_t>(r);
    }
    c->n_obs = ctx->n_obs;
    if (int rc = est_cox_records(c, *model, ctx->sample)) return rc;
    if (int rc = drop_within_strata(c, model)) return rc;
    c->slot.clear();
    size_t at = 0;
    for (int j = 1; j < model->nvars; ++j) {
        while (at < typed.size() && typed[at] != model->vars[j]) ++at;
        c->slot.push_back(static_cast<int>(at++));
    }
    if (int rc = est_cox_estimate(*c, ctx)) {
        est_clear(false);   // nothing of a failed fit stays posted
        return rc;
    }
    return post_macros(*c);
}

int est_cox_display(const DisplayOptions& o) {
    if (g_est_kind != EST_COX) return err_report(ERR_NO_ESTIMATES);
    MlContext ctx{};
    if (!ml_record_load(EST_ML_RECORD, &ctx, nullptr, nullptr, 0)) return err_report(ERR_NO_ESTIMATES);
    est_header_fetch();
    if (g_out.level >= LEVEL_QUIET) return g_interp.break_flag;
    char strata[STRATA_TEXT_MAX + 1], t0[NAME_TEXT_MAX + 1], tvid[NAME_TEXT_MAX + 1];
    char depvar[RES_PAIR_BUF];
    res_get_e_macro("strata", strata, sizeof strata);
    res_get_e_macro("t0", t0, sizeof t0);
    res_get_e_macro("tvid", tvid, sizeof tvid);
    res_get_e_macro("depvar", depvar, sizeof depvar);
    if (!o.coef) return g_interp.break_flag;
    if (o.header) {
        char ties[RES_PAIR_BUF];
        res_get_e_macro("ties", ties, sizeof ties);
        out_newline();
        const std::string title = std::string(*strata ? "Stratified Cox regr." : "Cox regression") + ties_text(ties);
        out_styled(STYLE_TEXT, title.c_str());
        const std::string label = *tvid ? std::string("tvid(") + tvid + ")"
                                        : std::string("Entry time ") + (*t0 ? t0 : "0");
        est_header_title(&ctx, label.c_str());
        if (int rc = est_header_stats(&ctx)) return rc;
    }
    est_cluster_footnote();
    est_table_begin_rule();
    est_table_label(depvar);
    if (ctx.deadvar[0]) est_table_label(ctx.deadvar);
    est_table_header(o.hr ? "Haz. Ratio" : "Coef.");
    est_table_eq_header(nullptr);
    // Without covariates (cox t) there are no coefficient rows: the
    // likelihood alone, and the offset's row when there is one.
    if (ctx.k > 0 && est_table_body(o.hr, 0, 0)) return 1;
    if (ctx.k == 0 && est_table_offset_row(0)) return 1;
    est_table_end_rule();
    if (*strata) {
        const int pad = STRATA_LINE_PAD - static_cast<int>(std::strlen(strata));
        OutStyleGuard style(STYLE_TEXT);
        if (pad > 0) out_spaces(pad);
        out_text("Stratified by ");
        out_text(strata);
        out_newline();
    }
    return g_interp.break_flag;
}

int cox_main() {
    DisplayOptions o;
    CoxContext c;
    cox_ctx = &c;
    int named_end = 0;   // the last variable the options made
    EstDriver d;
    d.kind = EST_COX;
    d.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT | WGT_IWEIGHT;
    d.default_weight = WGT_FWEIGHT;
    d.check = EstKindCheck::none;
    d.robust = &c.ro;
    d.options = [&](bool fit, MlContext& ctx) {
        o.hr = syn_opt_present("hr", 2, 0) == 1;
        o.coef = syn_opt_present("coef", 3, 1) == 1;
        o.header = syn_opt_present("header", 4, 1) == 1;
        if (int rc = syn_opt_level(1)) return rc;
        if (!fit) return 0;
        for (int j = 1; j < g_parsed.nvars; ++j)
            if (g_parsed.ops[j].ops) return err_report(ERR_NO_TSOPS);
        if (int rc = est_esample_reset(&ctx.sample)) return rc;
        if (int rc = fit_options(&c, &ctx)) return rc;
        named_end = g_ds.nvar;
        return 0;
    };
    d.fit = [&](MlContext& ctx) {
        if (int rc = refused(c, *ctx.model)) return rc;
        if (int rc = est_cox_fit(&c, &ctx)) {
            est_clear(false);
            return rc;
        }
        // The variables the options made stay after the command.
        if (named_end > g_committed_vars) dat_mark_added_changed(named_end);
        return 0;
    };
    d.display = [&] { return est_cox_display(o); };
    return est_drive(d);
}

}  // namespace

int cmd_cox(int) {
    MatTypeGuard est_type(OBJ_EST);
    const int rc = cox_main();
    cox_ctx = nullptr;
    return rc;
}
