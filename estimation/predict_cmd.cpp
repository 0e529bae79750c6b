// _predict: fitted values, residuals, standard errors and influence statistics of the current results.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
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
#include "estimation/est_ml_record.h"
#include "estimation/est_predict.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "estimation/est_terms.h"
#include "estimation/estimation_cmds.h"
#include "matrix/mat_store.h"

namespace {

const char* stat_label(const EstPredict& p, int stat) {
    switch (stat) {
    case ST_XB: return "Linear prediction";
    case ST_RESID: return "Residuals";
    case ST_STDP: return "S.E. of the prediction";
    case ST_STDR: return "S.E. of the residual";
    case ST_HAT: return "Leverage";
    case ST_RSTANDARD: return "Standardized residuals";
    case ST_COOKSD: return "Cook's D";
    case ST_PROB:
        return p.hooks && p.hooks->prob_label ? p.hooks->prob_label : "Probability of positive outcome";
    case ST_RSTUDENT: return "Studentized residuals";
    case ST_STDF: return "S.E. of the forecast";
    default: return "S.E. of equation difference";
    }
}

int syntax() { return err_report(ERR_SYNTAX); }

// The first statistic option present, in the order of reading; later ones
// stay for the option check.
void read_statistic(EstPredict* p) {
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

}  // namespace

int est_predict_equations(EstPredict* p) {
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

namespace {

int read_offset(EstPredict* p) {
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

int prepare(EstPredict* p) {
    const int st = p->stat;
    p->need_b = st != ST_HAT;
    p->need_dep = st == ST_RESID || st == ST_RSTANDARD || st == ST_COOKSD || st == ST_RSTUDENT;
    p->need_v = st != ST_XB && st != ST_RESID && st != ST_PROB;
    const int ms = mat_matsize();
    if (p->need_v) {
        p->V.assign(static_cast<size_t>(ms) * ms, 0);
        int kv = 0;
        if (est_vce_load_stored(p->V.data(), &kv) == 908) return err_report(ERR_MATSIZE);
        est_fit_units_load(p->k, p->V.data(), ms, &p->units);
        // A fit that read columns near the others' span less their fit on
        // them keeps its variance there: the posted V has lost the digits
        // of that direction.
        est_fit_combined_load(p->k, p->V.data(), ms, p->units, &p->combined);
    } else if (p->need_b) {
        // The fit's own terms serve the index too, where it kept its
        // coefficients in them; the posted variance (read at its own size)
        // tells whether they still describe the results.
        MatHandle hc, hv;
        if (mat_find(EST_FIT_COEFS, &hc) && mat_find("VCE", &hv) && hv.obj && hv.rows == hv.cols) {
            std::vector<double> v(static_cast<size_t>(hv.rows) * hv.cols);
            mat_read_all(&hv, v.data());
            est_fit_units_load(p->k, v.data(), hv.cols, &p->units);
        }
    }
    RegressResults r;
    if (est_regress_read(&r)) {
        if (p->need_v && r.aweighted && st != ST_STDP && st != ST_HAT) return err_report(ERR_WEIGHTED);
        if (p->need_dep) {
            const int v = var_lookup(r.depname, VAR_LOOKUP_FIND);
            if (v < 0) return -v;
            p->depvar = v;
            if (r.depts[0]) {
                if (int rc = ts_parse_normalized(&p->dep_ts, r.depts)) return rc;
                p->dep_ops = true;
            }
        }
        if (p->cls == EST_CLASS_LINEAR || p->cls == EST_CLASS_ANOVA) {
            p->mse = est_vce_scale();
            p->s = num_sqrt_m(p->mse);
        }
        // The variance of a fit about the means is read in its terms (the
        // constant last, absorbing each mean): the unscaled inverse, or the
        // robust variance with the row the fit kept of the prediction at
        // the means.
        // The index is formed in the same terms, from the coefficients the
        // fit kept about the means: the posted constant carries the means
        // times the slopes.
        const bool robust = g_est_kind == EST_REGRESS_ROBUST;
        FitUnits centred;
        if ((p->need_v || p->need_b) && (g_est_kind == EST_REGRESS || robust) &&
            est_regress_fit_units(p->k - 1, robust && p->need_v, p->need_v ? p->V.data() : nullptr, ms, &centred,
                                  p->need_b ? p->b.data() : nullptr))
            p->units = std::move(centred);
        if (p->need_v && g_est_kind == EST_REGRESS && !est_regress_leverage(p->k - 1, &p->leverage))
            est_regress_own_leverage(p->k, &p->leverage);
        if (p->need_v && g_est_kind == EST_ANOVA) est_regress_cons_first_leverage(p->k, &p->leverage);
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
int map_coefs(EstPredict* p) {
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


// The covariate row of observation i; false when it is incomplete.
bool build_row(EstPredict* p, int i, double* offset_value, double* y) {
    if (!exp_eval_if(i)) return false;
    *offset_value = 0;
    if (p->hooks && p->hooks->row) return p->hooks->row(p, i, y);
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

// The size of the terms est_predict_quad sums for the weights w: the sum of
// their absolute values, in the terms the quadratic form is summed in (the
// fit's own where it keeps them).
double quad_size(const EstPredict& p, const double* w) {
    const int k = p.k;
    const double* t = w;
    const double* V = p.V.data();
    size_t stride = static_cast<size_t>(mat_matsize());
    if (p.units.k > 0) {
        // The scratch weights of the fit's terms, which the quadratic form
        // itself has just used.
        est_fit_units_weights(p.units, w, k, p.units.w.data());
        t = p.units.w.data();
        V = p.units.V.data();
        stride = static_cast<size_t>(p.units.k);
    }
    double size = 0;
    for (int a = 0; a < k; ++a) {
        if (t[a] == 0) continue;
        const double* r = V + static_cast<size_t>(a) * stride;
        double s = 0;
        for (int c = 0; c < k; ++c) s += std::fabs(r[c] * t[c]);
        size += s * std::fabs(t[a]);
    }
    return size;
}

// The leverage of a linear model's observation as its influence statistics
// read it: one when the fit's rule takes it as one (the robust variances
// read leverages by the same rule). Such an observation is fitted exactly,
// its residual is rounding noise and so is 1 - h; taken as one, the
// statistics that divide by 1 - h are missing and the residual's standard
// error is 0. Every other leverage keeps its value. The size of the terms
// is summed only for leverages that may be one.
double leverage(const EstPredict& p, double h) {
    if (!(h > 0.5) || !est_leverage_is_one(h, quad_size(p, p.x.data()))) return h;
    return 1.0;
}

double statistic(const EstPredict& p, int i, double offset_value, double y) {
    double xb = 0, e = 0, h = 0;
    const int k = p.k;
    const std::vector<double>& x = p.x;
    if (p.need_b) {
        const int ruled = p.hooks && p.hooks->rule_index ? p.hooks->rule_index(p, i, &xb) : 0;
        if (ruled == 2) return MISSING;
        // A fit that keeps its coefficients in its own terms forms the index
        // there: the posted intercepts carry the regressors' shifts.
        // The errors of the prediction do not read it.
        const bool uses_xb = p.stat != ST_STDP && p.stat != ST_STDDP && p.stat != ST_STDF && p.stat != ST_STDR;
        if (ruled == 0 && uses_xb) {
            xb = est_fit_units_xb(p.xb_plan, x.data(), k);
            if (p.offset) xb += offset_value;
        }
        if (p.need_dep) e = y - xb;
    }
    if (p.need_v) h = est_predict_quad(p, x.data());
    switch (p.stat) {
    case ST_XB: return xb;
    case ST_PROB: return p.hooks && p.hooks->prob ? p.hooks->prob(xb) : MISSING;
    case ST_RESID: return e;
    case ST_HAT: return leverage(p, h);
    case ST_STDP: case ST_STDDP: {
        const double r = num_sqrt_m(h);
        return is_missing(r) ? MISSING : p.s * r;
    }
    case ST_STDF: {
        const double r = num_sqrt_m(1 + h);
        return is_missing(r) ? MISSING : p.s * r;
    }
    case ST_STDR: {
        const double r = num_sqrt_m(1 - leverage(p, h));
        return is_missing(r) ? MISSING : p.s * r;
    }
    case ST_RSTANDARD: {
        const double r = num_sqrt_m(1 - leverage(p, h));
        if (is_missing(r) || p.s * r == 0) return MISSING;
        return e / (p.s * r);
    }
    case ST_RSTUDENT: {
        h = leverage(p, h);
        if (!p.resid_df || h == 1) return MISSING;
        const double d2 = p.mse_adj - e * e / ((1 - h) * p.df_r1);
        if (d2 == 0) return MISSING;
        const double r = num_sqrt_m((1 - h) * d2);
        return is_missing(r) || r == 0 ? MISSING : e / r;
    }
    case ST_COOKSD: {
        h = leverage(p, h);
        const double c = p.k_r * p.mse * (1 - h) * (1 - h);
        return c == 0 ? MISSING : h * e * e / c;
    }
    default: return MISSING;
    }
}

}  // namespace

double est_predict_quad(const EstPredict& p, const double* w) {
    if (!p.leverage.lo.empty()) return est_regress_leverage_quad(p.V.data(), mat_matsize(), w, p.leverage);
    if (p.combined.k > 0) return est_fit_combined_quad(p.combined, p.units, w);
    if (p.units.k > 0) return est_fit_units_quad(p.units, w, p.k);
    const int k = p.k, ms = mat_matsize();
    EstPredictQuad& q = p.quad;
    auto row = [&](int a) { return p.V.data() + static_cast<size_t>(a) * ms; };
    if (!q.ready) {
        q.w0.assign(w, w + k);
        q.v_w0.assign(static_cast<size_t>(k), 0.0);
        q.d.assign(static_cast<size_t>(k), 0.0);
        long double at = 0;
        for (int a = 0; a < k; ++a) {
            long double s = 0;
            for (int c = 0; c < k; ++c) s += static_cast<long double>(row(a)[c]) * w[c];
            q.v_w0[static_cast<size_t>(a)] = static_cast<double>(s);
            at += s * w[a];
        }
        q.at_ref = at;
        q.ready = true;
    }
    double* d = q.d.data();
    double lin = 0;
    for (int a = 0; a < k; ++a) {
        d[a] = w[a] - q.w0[static_cast<size_t>(a)];
        lin += d[a] * q.v_w0[static_cast<size_t>(a)];
    }
    double quad = 0;
    for (int a = 0; a < k; ++a) {
        if (d[a] == 0) continue;
        const double* r = row(a);
        double s = r[a] * d[a];
        for (int c = a + 1; c < k; ++c) s += 2 * r[c] * d[c];
        quad += s * d[a];
    }
    return static_cast<double>(q.at_ref + (2 * lin + quad));
}

namespace {

int observation_loop(EstPredict* p) {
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
            value = p->hooks && p->hooks->value ? p->hooks->value(*p, o) : statistic(*p, i, o, y);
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

// The steps of the class and of the kind before the observation loop.
int class_steps(EstPredict* p) {
    if (p->cls == EST_CLASS_LIKELIHOOD) {
        // Ancillary parameters (cut points, a scale) take no part in the index.
        MlContext c{};
        if (ml_record_load(EST_ML_RECORD, &c, nullptr, nullptr, 0)) p->k -= c.n_ancillary;
    } else if (p->cls == EST_CLASS_POSTED_EQ) {
        if (int rc = est_predict_equations(p)) return rc;
    }
    if (p->hooks && p->hooks->steps)
        if (int rc = p->hooks->steps(p)) return rc;
    if (p->stat < 0) p->stat = ST_XB;
    return 0;
}

int predict_run(EstPredict* p) {
    const EstKindInfo& kind = est_kind_info(g_est_kind);
    p->cls = kind.cls;
    p->hooks = est_kind_hooks(g_est_kind).predict;
    if (p->cls == EST_CLASS_NONE) return err_report(ERR_NO_ESTIMATES);
    int rows = 0;
    {
        MatHandle hb;
        mat_find("_b", &hb);
        // Results without "_b" are a fit whose every regressor was dropped:
        // its linear predictor is the offset alone.
        rows = hb.obj ? hb.rows : 1;
        p->k = hb.obj ? hb.rows * hb.cols : 0;
        p->neq = rows;
        p->cols = hb.obj ? hb.cols : 0;
        if (p->k > mat_matsize()) return err_report(ERR_MATSIZE);
        p->b.assign(static_cast<size_t>(p->k), 0);
        if (hb.obj) mat_read_all(&hb, p->b.data());
    }
    (void)rows;
    char cons[TOKEN_SIZE];
    syn_opt_text("constant", 3, cons, sizeof cons, 1);
    if (*cons) {
        const int v = var_lookup(cons, VAR_LOOKUP_FIND);
        if (v < 0) return -v;
        // The constant multiplies a number.
        if (var_type_is_string(g_ds.type[v - 1])) return err_report(ERR_TYPE_MISMATCH);
        p->constant = v;
    }
    const bool label = syn_opt_present("label", 3, 1) == 1;
    read_statistic(p);
    if (int rc = class_steps(p)) return rc;
    p->requested = p->stat;
    if (syn_opt_present("offset", 3, 1) == 1)
        if (int rc = read_offset(p)) return rc;
    if (int rc = syn_opts_check()) return rc;
    if (g_parsed.nvars != 1) return err_report(ERR_TOO_MANY_VARS);
    p->newvar = g_parsed.vars[0];
    if (int rc = prepare(p)) return rc;
    est_fit_units_xb_plan(p->units, p->b.data(), p->k, &p->xb_plan);
    if (p->neq > 1 && p->cols > 0 && p->neq * p->cols <= p->k) {
        p->eq_plans.resize(static_cast<size_t>(p->neq));
        for (int e = 0; e < p->neq; ++e)
            est_fit_units_xb_plan(p->units, p->b.data() + static_cast<size_t>(e) * p->cols, p->cols,
                                  &p->eq_plans[static_cast<size_t>(e)], e * p->cols);
    }
    if (!(p->hooks && p->hooks->row))
        if (int rc = map_coefs(p)) return rc;
    if (int rc = observation_loop(p)) return rc;
    dat_mark_changed(p->newvar);
    if (label) var_label_set(p->newvar, stat_label(*p, p->requested));
    out_missing_generated(p->missing, 1);
    dat_set_committed(g_ds.nvar);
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
    if (var_type_is_string(g_ds.type[g_parsed.vars[0] - 1])) return err_report(ERR_TYPE_MISMATCH);
    MatTypeGuard est_type(OBJ_EST);
    EstPredict p;
    return predict_run(&p);
}
