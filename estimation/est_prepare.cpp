// Preparing the estimation sample: outcome checks, perfect-prediction rules and collinear regressors.
#include <cmath>
#include <cstdint>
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
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "estimation/est_context.h"
#include "estimation/est_results.h"
#include "estimation/est_sample.h"
#include "estimation/mat_store.h"
#include "estimation/num_sweep.h"

namespace {

// A perfect-prediction rule as stored in "rules": value (double), dropped
// (int32), name (9), operators (20), type, which and one filling byte.
constexpr int RULE_SIZE = 44;
constexpr int RULE_NAME = 9;
constexpr int RULE_OPS = 20;
enum RuleType : unsigned char { RULE_OTHER = 1, RULE_ABOVE = 2, RULE_BELOW = 3, RULE_COLLINEAR = 4 };
// Operator codes of the condition writer.
enum CondOp { COND_LE = 0, COND_NE = 1, COND_GT = 2, COND_LT = 3, COND_EQ = 5, COND_LE2 = 6 };
// Extremes start beyond any float.
constexpr float RANGE_START = 1e30f;

struct Rule {
    double value = 0;
    int32_t dropped = 0;
    char name[RULE_NAME] = {};
    char ops[RULE_OPS] = {};
    unsigned char type = 0;
    unsigned char which = 0;
};

void rule_pack(const Rule& r, unsigned char* out) {
    std::memset(out, 0, RULE_SIZE);
    std::memcpy(out, &r.value, 8);
    std::memcpy(out + 8, &r.dropped, 4);
    std::memcpy(out + 12, r.name, RULE_NAME);
    std::memcpy(out + 12 + RULE_NAME, r.ops, RULE_OPS);
    out[12 + RULE_NAME + RULE_OPS] = r.type;
    out[13 + RULE_NAME + RULE_OPS] = r.which;
}

Rule rule_unpack(const unsigned char* in) {
    Rule r;
    std::memcpy(&r.value, in, 8);
    std::memcpy(&r.dropped, in + 8, 4);
    std::memcpy(r.name, in + 12, RULE_NAME);
    std::memcpy(r.ops, in + 12 + RULE_NAME, RULE_OPS);
    r.name[RULE_NAME - 1] = r.ops[RULE_OPS - 1] = '\0';
    r.type = in[12 + RULE_NAME + RULE_OPS];
    r.which = in[13 + RULE_NAME + RULE_OPS];
    return r;
}

// The label of a regressor: its name, or its operator text, "." and name.
std::string element_label(const Rule& r) {
    return r.ops[0] ? std::string(r.ops) + "." + r.name : std::string(r.name);
}

std::string condition(const Rule& r, int op) {
    const char* ops[] = {"<=", "~=", ">", "<", "<=", "=="};
    const char* o = op >= 0 && op <= 5 ? ops[op] : "<=";
    const char* v = out_format_num("%9.0g", r.value);
    while (*v == ' ') ++v;
    return element_label(r) + o + v;
}

// Prints the note of a rule in the current style.
int est_rule_print(const Rule& r) {
    std::string t = "Note: ";
    switch (r.type) {
    case RULE_OTHER:
        t += condition(r, COND_NE) + " predicts " + (r.which ? "success" : "failure") + " perfectly\n";
        break;
    case RULE_ABOVE:
    case RULE_BELOW:
        t += "outcome = " + condition(r, r.type == RULE_ABOVE ? COND_GT : COND_LT) +
             " predicts data perfectly except for\n      " + condition(r, COND_EQ) + " subsample:\n";
        break;
    default:
        return out_text((t + element_label(r) + " dropped due to collinearity.\n").c_str());
    }
    t += "      " + element_label(r) + " dropped and " + std::to_string(r.dropped) + " obs not used\n\n";
    return out_text(t.c_str());
}

// Appends a rule to "rules" (room for matsize records); 950 when full.
int est_rule_store(const Rule& r) {
    int count = 0;
    HeapObject* rules = mem_obj_find("rules", OBJ_EST, &count);
    if (!rules) {
        rules = mem_obj_alloc("rules", OBJ_EST, 0, RULE_SIZE * mat_matsize());
        if (!rules) return 950;
        count = 0;
    }
    if ((count + 1) * RULE_SIZE > mem_obj_payload_len(rules)) return 950;
    unsigned char rec[RULE_SIZE];
    rule_pack(r, rec);
    mem_obj_write(rules, count * RULE_SIZE, rec, RULE_SIZE);
    mem_obj_set_value(rules, count + 1);
    return 0;
}

// The name and operator text of varlist element k.
Rule rule_for_element(int k) {
    Rule r;
    const VarElemOps& e = g_parsed.ops[k];
    const int v = e.ops > 0 && e.base > 0 ? e.base : g_parsed.vars[k];
    tok_copy_bounded(r.name, var_name(v), RULE_NAME);
    if (e.ops > 0) tok_copy_bounded(r.ops, ts_format_ops(&g_ts_ops[e.ops - 1], false), RULE_OPS);
    return r;
}

// Removes varlist element k; the later entries and their operators move up.
void est_drop_regressor(int k) {
    for (int j = k + 1; j < g_parsed.nvars; ++j) {
        g_parsed.vars[j - 1] = g_parsed.vars[j];
        g_parsed.ops[j - 1] = g_parsed.ops[j];
    }
    --g_parsed.nvars;
}

bool in_sample(int i) { return dat_get_byte(g_est_sample.marker, i) == 1; }
int outcome(int i) { return dat_get_long(g_est_sample.code, i) - 1; }

// One pass of the perfect-prediction search: 0 when no rule applied, 1
// when one did (the search starts again), -2 after a message, or a code.
int est_perfect_check_run() {
    const int nreg = g_parsed.nvars - 1;
    std::vector<float> lo(static_cast<size_t>(2 * nreg), RANGE_START);
    std::vector<float> hi(static_cast<size_t>(2 * nreg), -RANGE_START);
    int count[2] = {0, 0};
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (!in_sample(i)) continue;
        const int y = outcome(i) ? 1 : 0;
        ++count[y];
        for (int r = 0; r < nreg; ++r) {
            const float x = static_cast<float>(dat_get_num(g_parsed.vars[r + 1], i));
            float& l = lo[static_cast<size_t>(2 * r + y)];
            float& h = hi[static_cast<size_t>(2 * r + y)];
            if (x < l) l = x;
            if (x > h) h = x;
        }
    }
    if (count[0] + count[1] == 0) {
        err_report(ERR_NO_OBS_NOTE);
        return -2;
    }
    if (count[0] == 0 || count[1] == 0) {
        out_text("outcome does not vary; remember:\n");
        out_spaces(34);
        out_text("0 = negative outcome,\n");
        out_spaces(8);
        out_text("all other nonmissing values = positive outcome\n");
        return -2;
    }
    for (int r = 0; r < nreg; ++r) {
        const float lf = lo[2 * r], hf = hi[2 * r], ls = lo[2 * r + 1], hs = hi[2 * r + 1];
        if (lf == hf && hf == ls && ls == hs) continue;
        Rule rule = rule_for_element(r + 1);
        float c = 0;
        if (lf == hf && (lf == ls || lf == hs)) {
            rule.type = RULE_OTHER, rule.which = 1, c = lf;
        } else if (ls == hs && (ls == lf || ls == hf)) {
            rule.type = RULE_OTHER, rule.which = 0, c = ls;
        } else if (hf == ls) {
            rule.type = RULE_ABOVE, rule.which = 1, c = hf;
        } else if (hs == lf) {
            rule.type = RULE_BELOW, rule.which = 0, c = hs;
        } else if (hf < ls || hs < lf) {
            rule.value = hf < ls ? hf : hs;
            out_text(("outcome = " + condition(rule, hf < ls ? COND_GT : COND_LE2) +
                      " predicts data perfectly\n").c_str());
            return -2;
        } else {
            continue;
        }
        rule.value = c;
        const int v = g_parsed.vars[r + 1];
        for (int i = 1; i <= g_ds.nobs; ++i) {
            if (!in_sample(i) || static_cast<float>(dat_get_num(v, i)) == c) continue;
            dat_set_byte(g_est_sample.marker, i, 0);
            dat_set_long(g_est_sample.code, i, 0);
            ++rule.dropped;
        }
        est_drop_regressor(r + 1);
        if (int rc = est_rule_store(rule)) return rc;
        est_rule_print(rule);
        return 1;
    }
    return 0;
}

int est_perfect_check() {
    for (;;) {
        if (g_parsed.nvars <= 1) return 0;
        const int rc = est_perfect_check_run();
        if (rc != 1) return rc;
        if (int b = sys_poll_step()) return b;
    }
}

// The weighted raw cross products of the constant, the dependent variable
// (the 0/1 outcome with outcome) and the regressors, into w (stride ms).
void accumulate(double* w, int ms, int k, bool outcome_mode) {
    const int n = k + 1;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) w[i * ms + j] = 0;
    std::vector<double> x(static_cast<size_t>(n));
    double sum_w = 0;
    int count = 0;
    for (int obs = 1; obs <= g_ds.nobs; ++obs) {
        if (!in_sample(obs)) continue;
        const double wt = dat_get_num(g_est_sample.weight, obs);
        sum_w += wt;
        ++count;
    }
    // Analytic weights are scaled to sum to the number of observations.
    const bool rescale = g_parsed.weight_given &&
                         (g_parsed.wkind == WGT_AWEIGHT || g_parsed.wkind == WGT_PWEIGHT);
    const double scale = rescale && sum_w > 0 ? count / sum_w : 1;
    for (int obs = 1; obs <= g_ds.nobs; ++obs) {
        if (!in_sample(obs)) continue;
        const double wt = (g_parsed.weight_given ? dat_get_num(g_est_sample.weight, obs) : 1) * scale;
        x[0] = 1;
        x[1] = outcome_mode ? outcome(obs) : dat_get_num(g_parsed.vars[0], obs);
        for (int j = 2; j < n; ++j) x[j] = dat_get_num(g_parsed.vars[j - 1], obs);
        for (int i = 0; i < n; ++i) {
            const double wx = wt * x[i];
            for (int j = 0; j <= i; ++j) w[i * ms + j] += wx * x[j];
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j) w[j * ms + i] = w[i * ms + j];
}

int est_drop_collinear(MlContext* ctx) {
    const int ms = mat_matsize();
    const int k = g_parsed.nvars;   // W indices 0 .. k: constant, dependent, regressors
    std::vector<double> w(static_cast<size_t>(ms) * ms, 0.0);
    const bool outcome_mode = ctx->kind == EST_PROBIT || ctx->kind == EST_LOGIT;
    accumulate(w.data(), ms, k, outcome_mode);
    auto W = [&](int i, int j) -> double& { return w[static_cast<size_t>(i) * ms + j]; };
    const double w00 = W(0, 0);
    ctx->y_mean = W(0, 1) / w00;
    ctx->y_sd = std::sqrt(W(1, 1) / w00 - ctx->y_mean * ctx->y_mean);
    ctx->y_sum = W(0, 1);
    ctx->y_sum0 = w00 - W(0, 1);
    ctx->n_obs = static_cast<int32_t>(std::lround(w00));
    int last = k;
    if (ctx->has_constant) {
        last = k + 1;
        for (int i = 0; i <= k; ++i) W(last, i) = W(i, 0), W(i, last) = W(0, i);
        W(last, last) = w00;
        const int order[2] = {last, -1};
        if (int rc = num_sweep_inv_order(w.data(), 2, last, order, -1)) return rc;
    } else if (last >= 2) {
        if (int rc = num_sweep_inv(w.data(), 2, last, -1)) return rc;
    }
    // Least-squares coefficients of the dependent variable and the means.
    std::vector<double> coef, mean;
    std::vector<int> kept;
    std::vector<std::string> names;
    int removed = 0;
    for (int j = 2; j <= last; ++j) {
        const bool is_cons = ctx->has_constant && j == last;
        const int element = j - 1 - removed;
        if (W(j, j) == 0) {
            Rule rule;
            if (is_cons) {
                std::strcpy(rule.name, "_cons");
                ctx->has_constant = 0;
            } else {
                rule = rule_for_element(element);
                est_drop_regressor(element);
                ++removed;
            }
            rule.type = RULE_COLLINEAR;
            if (int rc = est_rule_store(rule)) return rc;
            est_rule_print(rule);
            continue;
        }
        double c = 0;
        for (int i = 2; i <= last; ++i) c += W(j, i) * W(i, 1);
        coef.push_back(c);
        mean.push_back(is_cons ? 1.0 : W(0, j) / w00);
        names.push_back(is_cons ? std::string("_cons") : rule_for_element(element).name);
    }
    ctx->k = static_cast<int32_t>(coef.size());
    ctx->n_regressors = ctx->k - ctx->has_constant;
    std::string list;
    for (const std::string& n : names) {
        char slot[EST_NAME_SIZE] = {};
        tok_copy_bounded(slot, n.c_str(), EST_NAME_SIZE);
        list.append(slot, EST_NAME_SIZE);
    }
    mem_obj_free_named("varname", mat_current_type);
    const bool ok = mem_obj_create("varname", mat_current_type, ctx->k, list.data(),
                                   static_cast<int>(list.size())) &&
                    (coef.empty() || (mat_store_row("_b", coef.data(), 0, ctx->k - 1) &&
                                      mat_store_row("mns", mean.data(), 0, ctx->k - 1)));
    if (!ok) return 950;
    tok_copy_bounded(ctx->depvar, var_name(g_parsed.vars[0]), sizeof ctx->depvar);
    return 0;
}

}  // namespace

int est_prepare_sample(MlContext* ctx, int newline) {
    bool checks = ctx->kind == EST_PROBIT || ctx->kind == EST_LOGIT;
    if (ctx->kind == EST_PROBIT_ASIS) ctx->kind = EST_PROBIT;
    if (ctx->kind == EST_LOGIT_ASIS) ctx->kind = EST_LOGIT;
    if (g_parsed.nvars > mat_matsize() - 2) return err_report(908);
    if (newline && (g_flags.by_state != 0 || ctx->log)) out_newline();
    g_out.style = STYLE_INPUT;
    est_clear(false);
    int rc = 0;
    if (checks) rc = est_perfect_check();
    if (rc == 0) {
        if (g_parsed.nvars <= 1 && !ctx->has_constant) {
            rc = err_report(102);
        } else {
            rc = est_drop_collinear(ctx);
        }
    }
    ctx->n_ancillary = 0;
    ctx->zero_ll_converges = 1;
    ctx->weighted = g_parsed.weight_given ? 1 : 0;
    g_out.style = STYLE_TEXT;
    if (rc != 0 || g_interp.break_flag) {
        est_clear(false);
        if (g_interp.break_flag) return 1;
    }
    return rc;
}

int est_rules_show() {
    int count = 0;
    HeapObject* rules = mem_obj_find("rules", OBJ_EST, &count);
    if (!rules) return g_interp.break_flag;
    g_out.style = STYLE_INPUT;
    out_newline();
    for (int i = 0; i < count; ++i) {
        unsigned char rec[RULE_SIZE];
        mem_obj_read(mem_obj_find("rules", OBJ_EST), i * RULE_SIZE, rec, RULE_SIZE);
        if (int b = est_rule_print(rule_unpack(rec))) {
            g_out.style = STYLE_TEXT;
            return b;
        }
    }
    g_out.style = STYLE_TEXT;
    return g_interp.break_flag;
}
