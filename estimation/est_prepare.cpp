// Preparing the estimation sample: outcome checks, perfect-prediction rules and collinear regressors.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/columns.h"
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
#include "estimation/est_moments.h"
#include "estimation/est_results.h"
#include "estimation/est_sample.h"
#include "estimation/mat_store.h"
#include "estimation/num_finite.h"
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

// Observations read together by the perfect-prediction search.
constexpr int PERFECT_BLOCK = 512;

// The sample's observations of one block: their positions in the block and
// their outcomes (0 failure, 1 success).
struct SampleBlock {
    int n = 0;
    int pos[PERFECT_BLOCK];
    int y[PERFECT_BLOCK];
    double marker[PERFECT_BLOCK];
    double code[PERFECT_BLOCK];
    double x[PERFECT_BLOCK];
};

// Reads the marker and sample code of the run and lists its sample.
void sample_block(const DatRun& run, SampleBlock& b) {
    dat_read_column(run, g_est_sample.marker, b.marker);
    dat_read_column(run, g_est_sample.code, b.code);
    b.n = 0;
    for (int t = 0; t < run.count; ++t) {
        if (b.marker[t] != 1) continue;
        b.pos[b.n] = t;
        b.y[b.n] = b.code[t] != 1 ? 1 : 0;   // the code less 1, as 0 or 1
        ++b.n;
    }
}

// Calls body(run, block) for each block of the data; 0 or the Break code.
template <class Body>
int each_sample_block(Body body) {
    auto b = std::make_unique<SampleBlock>();
    for (int start = 1; start <= g_ds.nobs; start += PERFECT_BLOCK) {
        const DatRun run = dat_run(start, std::min(PERFECT_BLOCK, g_ds.nobs - start + 1));
        if (int brk = sys_poll_steps(run.count)) return brk;
        sample_block(run, *b);
        if (b->n > 0) body(run, *b);
    }
    return 0;
}

// Takes out of the sample every observation whose x, as a float, is not c;
// their number, or minus the Break code.
int drop_other_values(int v, float c) {
    int dropped = 0;
    double zero[PERFECT_BLOCK] = {};
    unsigned char drop[PERFECT_BLOCK];
    const int rc = each_sample_block([&](const DatRun& run, SampleBlock& b) {
        dat_read_column(run, v, b.x);
        std::fill_n(drop, run.count, 0);
        for (int i = 0; i < b.n; ++i) {
            const int t = b.pos[i];
            if (static_cast<float>(b.x[t]) == c) continue;
            drop[t] = 1;
            ++dropped;
        }
        dat_write_column(run, g_est_sample.marker, zero, drop);
        dat_write_column(run, g_est_sample.code, zero, drop);
    });
    return rc ? -rc : dropped;
}

// One pass of the perfect-prediction search: 0 when no rule applied, 1
// when one did (the search starts again), -2 after a message, or a code.
int est_perfect_check_run() {
    const int nreg = g_parsed.nvars - 1;
    std::vector<float> lo(static_cast<size_t>(2 * nreg), RANGE_START);
    std::vector<float> hi(static_cast<size_t>(2 * nreg), -RANGE_START);
    int count[2] = {0, 0};
    const int brk = each_sample_block([&](const DatRun& run, SampleBlock& b) {
        for (int i = 0; i < b.n; ++i) ++count[b.y[i]];
        for (int r = 0; r < nreg; ++r) {
            dat_read_column(run, g_parsed.vars[r + 1], b.x);
            float* l = &lo[static_cast<size_t>(2 * r)];
            float* h = &hi[static_cast<size_t>(2 * r)];
            for (int i = 0; i < b.n; ++i) {
                const float x = static_cast<float>(b.x[b.pos[i]]);
                const int y = b.y[i];
                if (x < l[y]) l[y] = x;
                if (x > h[y]) h[y] = x;
            }
        }
    });
    if (brk) return brk;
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
        const int dropped = drop_other_values(g_parsed.vars[r + 1], c);
        if (dropped < 0) return -dropped;
        rule.dropped = dropped;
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

int est_drop_collinear(MlContext* ctx) {
    const int ms = mat_matsize();
    const int k = g_parsed.nvars;   // W indices 0 .. k: constant, dependent, regressors
    std::vector<double> w(static_cast<size_t>(ms) * ms, 0.0);
    const bool outcome_mode = ctx->kind == EST_PROBIT || ctx->kind == EST_LOGIT;
    // Analytic and probability weights are taken as scaled to sum to the
    // number of observations, without changing the weight variable.
    if (int rc = mat_accum_cross(nullptr, w.data(), nullptr, nullptr, 0, outcome_mode ? 2 : 1, 0,
                                 MAT_SCALE_TO_COUNT))
        return rc;
    auto W = [&](int i, int j) -> double& { return w[static_cast<size_t>(i) * ms + j]; };
    // No fit can start from sums that overflowed.
    if (int rc = num_require_finite(w.data(), k + 1, k + 1, ms)) return rc;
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
            // Nothing left to fit: refused before anything is printed.
            if (rc == 0 && ctx->k == 0) rc = err_report(102);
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
