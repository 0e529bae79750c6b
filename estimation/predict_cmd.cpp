// _predict: fitted values, residuals, standard errors and influence statistics of the current results.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/changed.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/generate.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "data/ts_values.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/format.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_anova_record.h"
#include "estimation/est_context.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "estimation/est_terms.h"
#include "estimation/estimation_cmds.h"
#include "estimation/mat_store.h"

namespace {

enum Stat : int {
    ST_XB = 0, ST_RESID = 1, ST_STDP = 2, ST_STDR = 3, ST_HAT = 4, ST_RSTANDARD = 5,
    ST_COOKSD = 6, ST_PROB = 7, ST_RSTUDENT = 8, ST_STDF = 9, ST_STDDP = 10
};

const char* stat_label(int stat) {
    switch (stat) {
    case ST_XB: return "Linear prediction";
    case ST_RESID: return "Residuals";
    case ST_STDP: return "S.E. of the prediction";
    case ST_STDR: return "S.E. of the residual";
    case ST_HAT: return "Leverage";
    case ST_RSTANDARD: return "Standardized residuals";
    case ST_COOKSD: return "Cook's D";
    case ST_PROB: return g_est_kind == EST_COX ? "Relative hazard" : "Probability of positive outcome";
    case ST_RSTUDENT: return "Studentized residuals";
    case ST_STDF: return "S.E. of the forecast";
    default: return "S.E. of equation difference";
    }
}

// An index of 18 or more gives a logit probability of exactly 1.
constexpr double LOGIT_CERTAIN = 18;
// The index a perfect-prediction rule gives: the double one unit in the
// last place below the double nearest to 1e37.
const double RULE_INDEX = std::nextafter(1e37, 0.0);

// A perfect-prediction rule of "rules": value, variable, kind (1 a value
// other than the rule value decides by sense, 2 positive above, 3 positive
// below) and sense. The record layout is that of the sample preparation:
// value (8 bytes), dropped flag (4), name (9), operators (20), kind, sense.
struct PredictRule {
    double value;
    int var;
    int kind;
    int sense;
};
constexpr int RULE_SIZE = 44;
constexpr int RULE_NAME_AT = 12;
constexpr int RULE_OPS_AT = 21;
constexpr int RULE_KIND_AT = 41;
constexpr int RULE_SENSE_AT = 42;
constexpr int RULE_COLLINEAR = 4;

struct Predict {
    int stat = -1;
    int requested = -1;
    EstClass cls = EST_CLASS_NONE;
    int k = 0;
    int newvar = 0;
    int depvar = 0;
    bool dep_ops = false;
    TsOps dep_ts{};
    int offset = 0;
    bool offset_log = false;
    int constant = 0;
    int missing = 0;
    int eq1 = -1, eq2 = -1;
    bool need_b = false, need_dep = false, need_v = false;
    bool asif = false, use_rules = false;
    bool resid_df = false;
    double mse = 1, s = 1, k_r = 0, df_r1 = 0, mse_adj = 0;
    std::vector<double> b, V;
    std::vector<LinTerm> terms;
    std::vector<char> mapped;
    std::vector<double> x;
    std::vector<PredictRule> rules;
    // After anova: the saved model and the variable of each model slot.
    std::unique_ptr<AnovaContext> anova;
    std::vector<int> slot_var;
    int neq = 1, cols = 0;   // equations (rows of "_b") and columns of each
};

int syntax() { return err_report(ERR_SYNTAX); }

// The first statistic option present, in the order of reading; later ones
// stay for the option check.
void read_statistic(Predict* p) {
    struct Opt {
        const char* name;
        int minimum;
        int stat;
        int classes;   // bit c for class c
    };
    const int lin = 1 << 1 | 1 << 2;
    const int min_resid = p->cls == EST_CLASS_QUANTILE || p->cls == EST_CLASS_ROBUST ? 2 : 1;
    const Opt opts[] = {
        {"index", 1, ST_XB, 0x1DE}, {"xb", 2, ST_XB, 0x1DE}, {"stdp", 4, ST_STDP, 0x1DE},
        {"stddp", 4, ST_STDDP, 1 << 4 | 1 << 7},
        {"residuals", 1, ST_RESID, lin}, {"stdf", 4, ST_STDF, lin}, {"stdr", 4, ST_STDR, lin},
        {"rstandard", 3, ST_RSTANDARD, lin}, {"rstudent", 3, ST_RSTUDENT, lin},
        {"cooksd", 1, ST_COOKSD, lin}, {"hat", 1, ST_HAT, lin},
        {"residuals", min_resid, ST_RESID, 1 << 5 | 1 << 8},
    };
    for (const Opt& o : opts) {
        if (!(o.classes & (1 << p->cls))) continue;
        if (p->stat >= 0) return;
        if (syn_opt_find(o.name, o.minimum, false)) p->stat = o.stat;
    }
}

int load_rules(Predict* p) {
    int count = 0;
    HeapObject* obj = mem_obj_find("rules", OBJ_EST, &count);
    if (!obj) return 0;
    if (count > mat_matsize()) return err_report(908);
    for (int i = 0; i < count; ++i) {
        unsigned char rec[RULE_SIZE];
        mem_obj_read(mem_obj_find("rules", OBJ_EST), i * RULE_SIZE, rec, RULE_SIZE);
        if (rec[RULE_KIND_AT] == RULE_COLLINEAR) continue;
        if (rec[RULE_OPS_AT]) return 9777;
        char name[10] = {};
        std::memcpy(name, rec + RULE_NAME_AT, 9);
        double value = 0;
        std::memcpy(&value, rec, sizeof value);
        const int v = var_find_exact(name);
        if (v > 0) {
            p->rules.push_back({value, v, rec[RULE_KIND_AT], rec[RULE_SENSE_AT]});
        } else {
            OutStyleGuard style(STYLE_TEXT);
            const char* val = out_format_num("%9.0g", value);
            while (*val == ' ') ++val;
            out_printf("(Note: assuming %s == %s)\n", name, val);
        }
    }
    return g_interp.break_flag ? 1 : 0;
}

// The equation option of classes 4 and 7: "#k" or an outcome, with a
// second one after a comma for stddp.
int read_equations(Predict* p) {
    char text[TOKEN_SIZE];
    syn_opt_text("outcome", 1, text, sizeof text, 0);
    if (!*text) syn_opt_text("equation", 1, text, sizeof text, 0);
    std::string t = *text ? text : "#1";
    if (t.size() > 80) t.resize(80);
    const size_t comma = t.find(',');
    const std::string a = t.substr(0, comma);
    p->eq1 = est_outcome_index(a.c_str());
    if (p->eq1 < 0) return err_eq_not_found(a.c_str());
    if (p->stat == ST_STDDP) {
        if (comma == std::string::npos) return syntax();
        const std::string b = t.substr(comma + 1);
        p->eq2 = est_outcome_index(b.c_str());
        if (p->eq2 < 0) return err_eq_not_found(b.c_str());
    } else if (comma != std::string::npos) {
        return syntax();
    }
    return 0;
}

int read_offset(Predict* p) {
    char text[RES_PAIR_BUF] = {};
    if (res_find_e("offset") == 20000) {
        res_fetch_text(text, sizeof text);
    } else {
        char name[24];
        std::snprintf(name, sizeof name, "offset%d", p->eq1 >= 0 ? p->eq1 + 1 : 1);
        if (res_find_e(name) != 20000) return 0;
        res_fetch_text(text, sizeof text);
    }
    std::string s = text;
    if (s.compare(0, 3, "ln(") == 0) {
        p->offset_log = true;
        s = s.substr(3);
        const size_t close = s.find(')');
        if (close != std::string::npos) s = s.substr(0, close);
    }
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.empty()) return 0;
    const int v = var_lookup(s.c_str(), VAR_LOOKUP_FIND);
    if (v < 0) return -v;
    p->offset = v;
    return 0;
}

int prepare(Predict* p) {
    const int st = p->stat;
    p->need_b = st != ST_HAT;
    p->need_dep = st == ST_RESID || st == ST_RSTANDARD || st == ST_COOKSD || st == ST_RSTUDENT;
    p->need_v = st != ST_XB && st != ST_RESID && st != ST_PROB;
    const int ms = mat_matsize();
    if (p->need_v) {
        p->V.assign(static_cast<size_t>(ms) * ms, 0);
        if (mat_load("VCE", p->V.data())) return err_report(908);
    }
    RegressResults r;
    if (est_regress_read(&r)) {
        if (p->need_v && r.aweighted && st != ST_STDP && st != ST_HAT) return err_report(135);
        if (p->need_dep) {
            const int v = var_lookup(r.depname, VAR_LOOKUP_FIND);
            if (v < 0) return -v;
            p->depvar = v;
            if (r.depts[0]) {
                if (int rc = ts_parse_ops(&p->dep_ts, r.depts)) return rc;
                p->dep_ops = true;
            }
        }
        if (p->cls == EST_CLASS_LINEAR || p->cls == EST_CLASS_ANOVA) {
            p->mse = est_vce_scale();
            p->s = num_sqrt_m(p->mse);
        }
        p->k_r = r.n_kept;
        p->resid_df = r.df_r > 1;
        if (p->resid_df) {
            p->df_r1 = r.df_r - 1;
            p->mse_adj = r.mse * r.df_r / p->df_r1;
        }
    }
    return 0;
}

// The columns of equation e (0-based) of posted results: the e-th run of
// equal equation names. 1 when there is no such equation.
int eq_range_of(int e, int* first, int* end) {
    const MatStripe names = est_coef_stripe();
    const int k = static_cast<int>(names.size());
    int seen = 0;
    for (int i = 0; i < k;) {
        int j = i + 1;
        while (j < k && std::strcmp(names[j].eq, names[i].eq) == 0) ++j;
        if (seen++ == e) {
            *first = i;
            *end = j;
            return 0;
        }
        i = j;
    }
    return 1;
}

// Maps the coefficients to terms; columns outside the equations used stay
// unmapped (x = 0).
int map_coefs(Predict* p) {
    const MatStripe names = est_coef_stripe();
    if (static_cast<int>(names.size()) < (p->cls == EST_CLASS_MULTINOMIAL ? p->cols : p->k)) return err_report(ERR_NO_ESTIMATES);
    p->terms.assign(static_cast<size_t>(p->k), LinTerm{});
    p->mapped.assign(static_cast<size_t>(p->k), 1);
    auto map_range = [&](int first, int end) -> int {
        std::vector<LinTerm> t;
        if (end <= first) return 0;
        if (int rc = est_terms_from_names(names, first, end - 1, &t)) return rc;
        for (int i = first; i < end; ++i) p->terms[static_cast<size_t>(i)] = t[static_cast<size_t>(i - first)];
        return 0;
    };
    if (p->cls == EST_CLASS_MULTINOMIAL) {
        std::fill(p->mapped.begin(), p->mapped.end(), 0);
        if (int rc = map_range(0, p->cols)) return rc;
        std::fill(p->mapped.begin(), p->mapped.begin() + p->cols, 1);
    } else if (p->cls == EST_CLASS_POSTED_EQ) {
        std::fill(p->mapped.begin(), p->mapped.end(), 0);
        for (int e : {p->eq1, p->stat == ST_STDDP ? p->eq2 : -1}) {
            if (e < 0 || e == EST_BASE_OUTCOME) continue;
            int first = 0, end = 0;
            if (eq_range_of(e, &first, &end) != 0) continue;
            if (int rc = map_range(first, end)) return rc;
            for (int i = first; i < end; ++i) p->mapped[static_cast<size_t>(i)] = 1;
        }
    } else if (int rc = map_range(0, p->k)) {
        return rc;
    }
    std::vector<LinTerm> all = p->terms;
    if (p->dep_ops) all.push_back(LinTerm{p->depvar, true, p->dep_ts});
    return est_terms_check_ts(all);
}


// The design row of observation i after anova: in each term, the design
// value (the product of its continuous variables) in the column of the
// cell that holds the observation's levels.
bool anova_row(Predict* p, int i) {
    AnovaContext* ctx = p->anova.get();
    std::fill(p->x.begin(), p->x.end(), 0.0);
    const int base = ctx->has_cons ? 1 : 2;
    if (ctx->has_cons) {
        const double c = p->constant ? dat_get_num(p->constant, i) : 1;
        if (is_missing(c)) return false;
        p->x[0] = c;
    }
    float level[ANOVA_TERM_MAX_VARS];
    for (int pos = est_anova_term_next(ctx, -1); pos >= 0; pos = est_anova_term_next(ctx, pos)) {
        const AnovaTermRef t{ctx, pos};
        double product = 1;
        for (int v = 0; v < t.nvars(); ++v) {
            const double x = dat_get_num(p->slot_var[static_cast<size_t>(t.slot(v))], i);
            if (is_missing(x)) return false;
            if (ctx->kinds[t.slot(v)] == ANOVA_CONTINUOUS) product *= x;
            level[v] = static_cast<float>(x);
        }
        int found = -1;
        for (int c = 0; c < t.ncells() && found < 0; ++c) {
            bool match = true;
            for (int v = 0; v < t.nvars() && match; ++v) {
                const float cv = t.cell_value(c, v);
                match = cv == level[v] || cv == 1.7014118346046923e38f;
            }
            if (match) found = c;
        }
        if (found < 0) return false;
        const int j = t.cell_column(found) - base;
        if (j >= 0 && j < p->k) p->x[static_cast<size_t>(j)] = product;
    }
    return true;
}

// The covariate row of observation i; false when it is incomplete.
bool build_row(Predict* p, int i, double* offset_value, double* y) {
    if (!exp_eval_if(i)) return false;
    if (p->anova) {
        *offset_value = 0;
        if (!anova_row(p, i)) return false;
        if (p->need_dep) {
            *y = dat_get_num(p->depvar, i);
            if (is_missing(*y)) return false;
        }
        return true;
    }
    *offset_value = 0;
    if (p->offset) {
        double o = dat_get_num(p->offset, i);
        if (is_missing(o)) return false;
        if (p->offset_log) {
            o = num_ln_m(o);
            if (is_missing(o)) return false;
        }
        *offset_value = o;
    }
    for (int j = 0; j < p->k; ++j) {
        double& xj = p->x[static_cast<size_t>(j)];
        if (!p->mapped[static_cast<size_t>(j)]) {
            xj = 0;
            continue;
        }
        const LinTerm& t = p->terms[static_cast<size_t>(j)];
        xj = t.var == 0 ? (p->constant ? dat_get_num(p->constant, i) : 1) : est_term_value(t, i);
        if (is_missing(xj)) return false;
    }
    if (p->need_dep) {
        *y = p->dep_ops ? ts_value_ops(&p->dep_ts, p->depvar, i) : dat_get_num(p->depvar, i);
        if (is_missing(*y)) return false;
    }
    return true;
}

// The rule that decides observation i, or null. A missing value of a rule
// variable says nothing about the outcome: *unknown is set.
const PredictRule* deciding_rule(const Predict& p, int i, bool* unknown) {
    *unknown = false;
    for (const PredictRule& r : p.rules) {
        const double v = dat_get_num(r.var, i);
        if (is_missing(v)) {
            *unknown = true;
            return nullptr;
        }
        if (v != r.value) return &r;
    }
    return nullptr;
}

double statistic(const Predict& p, int i, double offset_value, double y) {
    const int ms = mat_matsize();
    double xb = 0, e = 0, h = 0;
    const int k = p.k;
    const std::vector<double>& x = p.x;
    if (p.need_b) {
        bool unknown = false;
        const PredictRule* r = p.rules.empty() ? nullptr : deciding_rule(p, i, &unknown);
        if (unknown) return MISSING;
        if (r) {
            if (!p.use_rules) return MISSING;
            const double v = dat_get_num(r->var, i);
            const bool positive = (r->kind == 1 && r->sense) || (r->kind == 2 && v > r->value) ||
                                  (r->kind == 3 && v < r->value);
            xb = positive ? RULE_INDEX : -RULE_INDEX;
        } else {
            for (int j = 0; j < k; ++j) xb += p.b[static_cast<size_t>(j)] * x[static_cast<size_t>(j)];
            if (p.offset) xb += offset_value;
        }
        if (p.need_dep) e = y - xb;
    }
    if (p.need_v) {
        for (int a = 0; a < k; ++a) {
            const double* row = p.V.data() + static_cast<size_t>(a) * ms;
            h += row[a] * x[a] * x[a];
            for (int c = a + 1; c < k; ++c) h += 2 * row[c] * x[a] * x[c];
        }
    }
    switch (p.stat) {
    case ST_XB: return xb;
    case ST_PROB:
        if (g_est_kind == EST_PROBIT) return num_normprob(xb);
        if (g_est_kind == EST_COX) return num_exp_m(xb);
        if (xb >= LOGIT_CERTAIN) return 1;
        {
            const double z = std::exp(xb);
            return z / (1 + z);
        }
    case ST_RESID: return e;
    case ST_HAT: return h;
    case ST_STDP: case ST_STDDP: {
        const double r = num_sqrt_m(h);
        return is_missing(r) ? MISSING : p.s * r;
    }
    case ST_STDF: {
        const double r = num_sqrt_m(1 + h);
        return is_missing(r) ? MISSING : p.s * r;
    }
    case ST_STDR: {
        const double r = num_sqrt_m(1 - h);
        return is_missing(r) ? MISSING : p.s * r;
    }
    case ST_RSTANDARD: {
        const double r = num_sqrt_m(1 - h);
        if (is_missing(r) || p.s * r == 0) return MISSING;
        return e / (p.s * r);
    }
    case ST_RSTUDENT: {
        if (!p.resid_df || h == 1) return MISSING;
        const double d2 = p.mse_adj - e * e / ((1 - h) * p.df_r1);
        if (d2 == 0) return MISSING;
        const double r = num_sqrt_m((1 - h) * d2);
        return is_missing(r) || r == 0 ? MISSING : e / r;
    }
    case ST_COOKSD: {
        const double c = p.k_r * p.mse * (1 - h) * (1 - h);
        return c == 0 ? MISSING : h * e * e / c;
    }
    default: return MISSING;
    }
}

// The value of a multinomial statistic at observation i, whose covariates
// (one equation's columns) are in p->x: the probability of the first
// outcome, or the index, its standard error or that of the difference of
// two equations' indexes; the base outcome's index is 0.
double mlogit_value(const Predict& p, double offset_value) {
    const int k = p.cols, ms = mat_matsize();
    auto index = [&](int e) {
        if (e < 0 || e >= p.neq) return 0.0;
        double s = 0;
        for (int j = 0; j < k; ++j) s += p.b[static_cast<size_t>(e) * k + j] * p.x[static_cast<size_t>(j)];
        return s;
    };
    if (p.stat == ST_PROB) {
        double num = 1, den = 1;
        for (int e = 0; e < p.neq; ++e) {
            const double z = num_exp_m(index(e) + offset_value);
            if (is_missing(z)) return MISSING;
            if (e == p.eq1) num = z;
            den += z;
        }
        return den == 0 ? MISSING : num / den;
    }
    if (p.stat == ST_XB) return index(p.eq1) + offset_value;
    // The weights of the coefficients: +x in the first equation, -x in the
    // second (difference), nothing in the base outcome's.
    int e1 = p.eq1, e2 = p.stat == ST_STDDP ? p.eq2 : -1;
    if (e2 >= 0 && e2 < e1) std::swap(e1, e2);
    double h = 0;
    auto add = [&](int ea, double sa, int eb, double sb) {
        if (ea < 0 || ea >= p.neq || eb < 0 || eb >= p.neq) return;
        for (int a = 0; a < k; ++a)
            for (int c = 0; c < k; ++c)
                h += sa * sb * p.x[static_cast<size_t>(a)] * p.x[static_cast<size_t>(c)] *
                     p.V[static_cast<size_t>(ea * k + a) * ms + eb * k + c];
    };
    add(e1, 1, e1, 1);
    if (e2 >= 0 && e2 != e1) {
        add(e2, -1, e2, -1);
        add(e1, 1, e2, -1);
        add(e2, -1, e1, 1);
    }
    const double r = num_sqrt_m(h);
    return is_missing(r) ? MISSING : r;
}

int observation_loop(Predict* p) {
    p->x.assign(static_cast<size_t>(p->k), 0);
    const int v = p->newvar;
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (sys_poll_step()) return 1;
        double o = 0, y = 0;
        double value = MISSING;
        if (build_row(p, i, &o, &y)) {
            if (p->stat == ST_STDDP) {
                // The second equation's columns enter negated: the variance
                // of the difference of the two predictions.
                int first = 0, end = 0;
                if (p->eq2 >= 0 && eq_range_of(p->eq2, &first, &end) == 0)
                    for (int j = first; j < end; ++j) p->x[static_cast<size_t>(j)] = -p->x[static_cast<size_t>(j)];
            }
            value = p->cls == EST_CLASS_MULTINOMIAL ? mlogit_value(*p, o) : statistic(*p, i, o, y);
            if (p->stat == ST_STDDP && p->eq1 == p->eq2 && !is_missing(value)) value = 0;
        }
        if (is_missing(value)) ++p->missing;
        dat_put_num(v, i, value);
    }
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (i >= g_parsed.first && i <= g_parsed.last) continue;
        dat_put_num(v, i, MISSING);
        ++p->missing;
    }
    return 0;
}

int class_steps(Predict* p) {
    if (p->cls == EST_CLASS_LIKELIHOOD) {
        HeapObject* ctx = mem_obj_find(EST_ML_RECORD, OBJ_EST);
        if (ctx) {
            MlContext c{};
            const int n = mem_obj_payload_len(ctx);
            mem_obj_read(ctx, 0, &c, n < static_cast<int>(sizeof c) ? n : static_cast<int>(sizeof c));
            p->k -= c.n_ancillary;
        }
        if (g_est_kind == EST_PROBIT || g_est_kind == EST_LOGIT) {
            if (p->stat < 0) p->stat = ST_PROB;
            p->asif = syn_opt_present("asif", 1, 0) == 1;
            if (!p->asif && p->stat != ST_STDP) p->use_rules = syn_opt_present("rules", 2, 0) == 1;
            if (!p->asif)
                if (int rc = load_rules(p)) return rc;
        } else if (g_est_kind == EST_COX && p->stat < 0) {
            p->stat = ST_PROB;
        }
    } else if (p->cls == EST_CLASS_POSTED_EQ) {
        if (int rc = read_equations(p)) return rc;
    } else if (p->cls == EST_CLASS_MULTINOMIAL) {
        if (p->stat < 0) p->stat = ST_PROB;
        if (int rc = read_equations(p)) return rc;
    } else if (p->cls == EST_CLASS_QUANTILE) {
        if (!mem_obj_find("regress", OBJ_EST)) return err_report(ERR_NO_ESTIMATES);
    } else if (p->cls == EST_CLASS_ANOVA) {
        p->anova = std::make_unique<AnovaContext>();
        HeapObject* vn = est_anova_names();
        if (!est_anova_load(p->anova.get()) || !vn) return err_report(ERR_NO_ESTIMATES);
        for (int s = 0; s < p->anova->nvars; ++s) {
            const int v = var_lookup(est_anova_slot_name(vn, s).c_str(), VAR_LOOKUP_FIND);
            if (v < 0) return -v;
            p->slot_var.push_back(v);
        }
    }
    if (p->stat < 0) p->stat = ST_XB;
    return 0;
}

int predict_run(Predict* p) {
    p->cls = est_kind_class();
    if (p->cls == EST_CLASS_NONE) return err_report(ERR_NO_ESTIMATES);
    int rows = 0;
    {
        MatHandle hb;
        mat_find("_b", &hb);
        if (!hb.obj) return err_report(ERR_NO_ESTIMATES);
        rows = hb.rows;
        p->k = hb.rows * hb.cols;
        p->neq = hb.rows;
        p->cols = hb.cols;
        if (p->k > mat_matsize()) return err_report(908);
        p->b.assign(static_cast<size_t>(p->k), 0);
        mat_read_all(&hb, p->b.data());
    }
    (void)rows;
    char cons[TOKEN_SIZE];
    syn_opt_text("constant", 3, cons, sizeof cons, 1);
    if (*cons) {
        const int v = var_lookup(cons, VAR_LOOKUP_FIND);
        if (v < 0) return -v;
        p->constant = v;
    }
    const bool label = syn_opt_present("label", 3, 1) == 1;
    read_statistic(p);
    if (int rc = class_steps(p)) return rc;
    p->requested = p->stat;
    if (syn_opt_present("offset", 3, 1) == 1)
        if (int rc = read_offset(p)) return rc;
    if (int rc = syn_opts_check()) return rc;
    if (g_parsed.nvars != 1) return err_report(103);
    p->newvar = g_parsed.vars[0];
    if (int rc = prepare(p)) return rc;
    if (!p->anova)
        if (int rc = map_coefs(p)) return rc;
    if (int rc = observation_loop(p)) return rc;
    dat_mark_changed(p->newvar);
    if (label) var_label_set(p->newvar, stat_label(p->requested));
    out_missing_generated(p->missing, 1);
    g_committed_vars = g_ds.nvar;
    return 0;
}

}  // namespace

int cmd__predict(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.varlist_kind = 0;
    g_accept.ifcond = ACCEPT_OPTIONAL;
    g_accept.in = ACCEPT_OPTIONAL;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    // Predictions are numbers.
    if (var_type_is_string(g_ds.type[g_parsed.vars[0] - 1])) return err_report(109);
    MatTypeGuard est_type(OBJ_EST);
    Predict p;
    return predict_run(&p);
}
