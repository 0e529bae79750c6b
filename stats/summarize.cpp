// The summarize command: the table of counts, means, spreads and ranges, and the detail block with percentiles and moments.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/num_sums.h"
#include "data/numeric.h"
#include "data/ts_materialize.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/varlist.h"
#include "estimation/est_table.h"
#include "stats/percentiles.h"
#include "stats/stats_cmds.h"
#include "stats/summ_sample.h"

namespace {

struct SummOptions {
    bool format = false;
    bool detail = false;
    bool meanonly = false;
};

bool shown() { return g_out.level < LEVEL_QUIET; }
bool aweighted() { return g_parsed.weight_given && g_parsed.wkind == WGT_AWEIGHT; }

// The value format of variable v's statistics.
void value_format(int v, bool use_format, char* fmt) {
    std::strcpy(fmt, "%9.0g");
    if (use_format) out_format_combine("%9.0g", var_format(v), fmt);
}

// The weighted sum of (x - mean)^power over the sample, power 3 or 4, with
// the weights in the sample's unit and the deviations of centre.
double central_sum(const SummSample& s, const SummCentre& centre, int power) {
    const double* x = s.x.data();
    const long n = s.count();
    auto dev = [=](long t) { return centre.deviation(x[t]); };
    if (s.w.empty()) {
        if (power == 3) return num_long_sum(n, [=](long t) { const double d = dev(t); return d * d * d; });
        return num_long_sum(n, [=](long t) { const double d = dev(t), d2 = d * d; return d2 * d2; });
    }
    const double* w = s.w.data();
    const double u = s.moments.unit;
    if (power == 3) return num_long_sum(n, [=](long t) { const double d = dev(t); return w[t] / u * d * d * d; });
    return num_long_sum(n, [=](long t) { const double d = dev(t), d2 = d * d; return w[t] / u * d2 * d2; });
}

void post(const char* name, double value, int slot) {
    res_post_r_scalar(name, value);
    if (slot > 0) g_result[slot] = value;
}

// The header of the plain table.
void plain_header() {
    OutStyleGuard style(STYLE_TEXT);
    out_newline();
    out_text(out_msg_text(39));
    out_text("|");
    out_spaces(5);
    out_text("Obs");
    if (aweighted()) {
        out_spaces(7);
        out_text("Weight");
    }
    out_spaces(8);
    out_text("Mean");
    out_spaces(3);
    out_text("Std. Dev.");
    out_spaces(7);
    out_text("Min");
    out_spaces(8);
    out_text("Max");
    out_newline();
    out_repeat_char('-', 9);
    out_char('+');
    out_repeat_char('-', aweighted() ? 66 : 53);
    out_newline();
}

// One variable of the plain table (element of the varlist; label_element
// names the row). 0 or a return code.
int summ_plain_row(int element, int v, const SummOptions& o) {
    SummMoments s;
    if (int rc = summ_moments(v, &s, !o.meanonly)) return rc;
    const long count = s.count;
    // The sums are in units of s.unit weights; their ratios are unit-free.
    const double sum_w = s.sum_w * s.unit;
    const double n = g_parsed.weight_given && g_parsed.wkind == WGT_FWEIGHT
                         ? num_round_to(sum_w, 1)
                         : static_cast<double>(count);
    double mean = MISSING, var = MISSING, sd = MISSING;
    if (count > 0) mean = s.sum / s.sum_w;
    if (count > 0 && !o.meanonly) {
        // Analytic and sampling weights carry no count: their variance
        // does not depend on the weights' scale.
        const bool scale_free = g_parsed.weight_given && (g_parsed.wkind == WGT_AWEIGHT || g_parsed.wkind == WGT_PWEIGHT);
        var = summ_variance(s.m2, s.sum_w, s.unit, n, scale_free);
        sd = is_missing(var) ? MISSING : std::sqrt(var);
    }
    // The sum of w x itself may pass the largest double.
    const double true_sum = std::isfinite(s.sum * s.unit) ? s.sum * s.unit : MISSING;
    res_clear_r_result();
    post("N", n, 1);
    post("sum_w", sum_w, 2);
    if (count > 0 && !o.meanonly) {
        post("mean", mean, 3);
        post("Var", var, 4);
        post("sd", sd, 0);
        post("min", s.min, 5);
        post("max", s.max, 6);
        post("sum", true_sum, 18);
    } else {
        post("sum", true_sum, 18);
        if (count > 0) {
            post("mean", mean, 3);
            post("min", s.min, 5);
            post("max", s.max, 6);
        }
    }
    if (o.meanonly || !shown()) return 0;
    int rc = est_row_label_varlist(g_parsed.vars, g_parsed.ops, g_parsed.nvars, element, 10);
    if (rc) return rc;
    g_out.style = STYLE_RESULT;
    out_print_num("%8.0g", n);
    if (aweighted()) {
        out_spaces(2);
        out_print_num("%11.4g", sum_w);
    }
    if (count > 0) {
        char fmt[FORMAT_TEXT_MAX + 1];
        value_format(v, o.format, fmt);
        out_spaces(3);
        for (double x : {mean, sd, s.min, s.max}) {
            out_print_num(fmt, x);
            out_spaces(2);
        }
    }
    g_out.style = STYLE_TEXT;
    return out_newline();
}

// A line of text centred in 61 columns.
void centred(const char* text) {
    const int len = static_cast<int>(std::strlen(text));
    out_spaces((61 - len) / 2 > 0 ? (61 - len) / 2 : 0);
    out_text(text);
    out_newline();
}

// The title lines of the detail block.
void detail_title(int element) {
    const VarElemOps& ops = g_parsed.ops[element];
    const int base = ops.ops ? ops.base : g_parsed.vars[element];
    if (ops.ops > 0) {
        std::string t = ts_format_ops(&g_ts_ops[ops.ops - 1], true);
        t += var_name(base);
        centred(t.c_str());
    }
    char label[96];
    var_label_get(base, label);
    const char* title = label[0] ? label : var_name(base);
    char piece[64];
    for (int k = 1;; ++k) {
        out_text_piece(piece, k, 50, title);
        if (!piece[0]) break;
        centred(piece);
    }
    out_repeat_char('-', 61);
    out_newline();
}

// One variable's detail block. 0 or a return code.
// The detail statistics of v: count, sums, moments about the mean (m3, m4
// divided by the sum of weights), the nine percentiles and the four
// smallest and largest values.
struct DetailStats {
    long count = 0;
    double sum_w = 0, sum = 0, m2 = 0, m3 = 0, m4 = 0;
    double unit = 1;  // sum_w, sum, m2, m3 and m4 are in units of unit weights
    double p[9] = {1, 5, 10, 25, 50, 75, 90, 95, 99};
    double lo[4] = {MISSING, MISSING, MISSING, MISSING};
    double hi[4] = {MISSING, MISSING, MISSING, MISSING};
};

// Without weights: passes over the data that keep only the values the
// percentiles and extremes need.
int detail_unweighted(int v, DetailStats* d) {
    SummMoments m;
    if (int rc = summ_moments(v, &m)) return rc;
    d->count = m.count, d->sum_w = m.sum_w, d->sum = m.sum, d->m2 = m.m2;
    const long n = m.count;
    std::vector<long> ranks = pct_ranks(n, false, 100, 9, d->p);
    for (long k = 1; k <= 4 && k <= n; ++k) ranks.push_back(k), ranks.push_back(n + 1 - k);
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    std::vector<double> values;
    if (int rc = summ_order_stats(v, m, ranks, &d->m3, &d->m4, &values)) return rc;
    auto at = [&](long r) {
        const auto it = std::lower_bound(ranks.begin(), ranks.end(), r);
        return it != ranks.end() && *it == r ? values[static_cast<size_t>(it - ranks.begin())] : MISSING;
    };
    pct_from_ranks(n, false, 100, 9, d->p, at);
    for (long k = 0; k < 4 && k < n; ++k) d->lo[k] = at(k + 1), d->hi[k] = at(n - k);
    if (n > 0) d->m3 /= d->sum_w, d->m4 /= d->sum_w;
    return 0;
}

// With weights: the values and weights are kept and sorted.
int detail_weighted(int v, DetailStats* d) {
    SummSample s;
    if (int rc = summ_gather(v, false, &s)) return rc;
    const long count = s.count();
    const SummMoments& m = s.moments;
    d->count = count, d->sum_w = m.sum_w, d->sum = m.sum, d->m2 = m.m2, d->unit = m.unit;
    if (count == 0) return 0;
    const SummCentre centre = summ_moment_centre(m);
    d->m3 = central_sum(s, centre, 3) / m.sum_w;
    d->m4 = central_sum(s, centre, 4) / m.sum_w;
    std::vector<double> xs, ws;
    summ_sort_weighted(s, &xs, &ws);
    pct_compute(xs.data(), ws.data(), count, false, 100, 9, d->p);
    for (long k = 0; k < 4 && k < count; ++k) {
        d->lo[k] = xs[static_cast<size_t>(k)];
        d->hi[k] = xs[static_cast<size_t>(count - 1 - k)];
    }
    return 0;
}

// One variable's detail block. 0 or a return code.
int summ_detail_block(int element, int v, const SummOptions& o) {
    DetailStats d;
    const int rc0 = g_parsed.weight_given ? detail_weighted(v, &d) : detail_unweighted(v, &d);
    if (rc0) return rc0;
    const long count = d.count;
    const double sum_w = d.sum_w * d.unit;
    const double sum = std::isfinite(d.sum * d.unit) ? d.sum * d.unit : MISSING;
    const double n = g_parsed.weight_given && g_parsed.wkind == WGT_FWEIGHT
                         ? num_round_to(sum_w, 1)
                         : static_cast<double>(count);
    res_clear_r_result();
    if (count == 0) {
        post("N", n, 1);
        post("sum_w", sum_w, 2);
        post("sum", sum, 18);
        err_report(ERR_NO_OBS_NOTE);
        return 0;
    }
    const double mean = d.sum / d.sum_w;
    const double m2w = d.m2 / d.sum_w;
    double var = MISSING, sd = MISSING, skew = MISSING, kurt = MISSING;
    if (n > 1) {
        // One rule for every weight kind, importance weights included: the
        // mean square about the weighted mean with N / (N - 1).
        var = summ_variance(d.m2, d.sum_w, d.unit, n, true);
        sd = is_missing(var) ? MISSING : std::sqrt(var);
        if (m2w > 0) {
            skew = d.m3 / std::sqrt(m2w * m2w * m2w);
            kurt = d.m4 / (m2w * m2w);
        }
    }
    const double* p = d.p;
    const double* lo = d.lo;
    const double* hi = d.hi;
    if (int b = sys_poll_step()) return b;

    post("N", n, 1);
    post("sum_w", sum_w, 2);
    post("mean", mean, 3);
    post("Var", var, 4);
    post("sd", sd, 0);
    post("skewness", skew, 14);
    post("kurtosis", kurt, 15);
    post("sum", sum, 18);
    post("min", lo[0], 5);
    post("max", hi[0], 6);
    const char* pnames[9] = {"p1", "p5", "p10", "p25", "p50", "p75", "p90", "p95", "p99"};
    const int pslots[9] = {16, 7, 8, 9, 10, 11, 12, 13, 17};
    for (int i = 0; i < 9; ++i) post(pnames[i], p[i], pslots[i]);
    if (!shown()) return 0;

    char f[FORMAT_TEXT_MAX + 1];
    value_format(v, o.format, f);
    OutStyleGuard style(STYLE_TEXT);
    out_newline();
    detail_title(element);
    auto num = [](const char* fmt, double x) {
        OutStyleGuard result(STYLE_RESULT);
        out_print_num(fmt, x);
    };
    out_spaces(6);
    out_text("Percentiles");
    out_spaces(6);
    out_text("Smallest");
    out_newline();
    const char* labels[9] = {" 1%", " 5%", "10%", "25%", "50%", "75%", "90%", "95%", "99%"};
    for (int i = 0; i < 9; ++i) {
        out_text(labels[i]);
        out_spaces(4);
        num(f, p[i]);
        // The 50% line keeps the blanks of the extreme value it lacks.
        out_spaces(6);
        if (i != 4) num(f, i < 4 ? lo[i] : hi[8 - i]);
        switch (i) {
        case 2:
            out_spaces(7);
            out_text("Obs");
            out_spaces(9);
            num("%11.0g", n);
            break;
        case 3:
            out_spaces(7);
            out_text("Sum of Wgt.");
            out_spaces(1);
            num("%11.0g", sum_w);
            break;
        case 4:
            out_spaces(16);
            out_text("Mean");
            out_spaces(10);
            num(f, mean);
            break;
        case 6:
        case 7:
        case 8:
            out_spaces(7);
            out_text(i == 6 ? "Variance" : i == 7 ? "Skewness" : "Kurtosis");
            out_spaces(6);
            num(f, i == 6 ? var : i == 7 ? skew : kurt);
            break;
        default:
            break;
        }
        if (out_newline()) return 1;
        if (i == 3) out_newline();
        if (i == 4) {
            out_spaces(24);
            out_text("Largest");
            out_spaces(7);
            out_text("Std. Dev.");
            out_spaces(5);
            num(f, sd);
            if (out_newline()) return 1;
        }
    }
    return 0;
}

}  // namespace

int cmd_summarize(int) {
    g_accept.varlist = ACCEPT_OPTIONAL;
    g_accept.tsops = ACCEPT_OPTIONAL;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT | WGT_IWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    syn_weight_analytic(WGT_AWEIGHT, 2);
    if (g_flags.by_state) syn_opts_reset();
    SummOptions o;
    o.format = syn_opt_present("format", 1, 0) == 1;
    o.detail = syn_opt_present("detail", 1, 0) == 1;
    if (!o.detail) o.meanonly = syn_opt_present("meanonly", 4, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    if (!o.detail && !o.meanonly && shown() && g_parsed.nvars > 0) plain_header();
    for (int k = 0; k < g_parsed.nvars; ++k) {
        // An operated element is read from a work variable; its row keeps
        // the operator and the base variable's name.
        const int saved_var = g_parsed.vars[k];
        const VarElemOps saved_ops = g_parsed.ops[k];
        if (int rc = ts_materialize_element(k)) {
            res_clear_r_result();
            return rc;
        }
        const int work = g_parsed.vars[k];
        g_parsed.vars[k] = saved_var;
        g_parsed.ops[k] = saved_ops;
        const int rc = o.detail ? summ_detail_block(k, work, o) : summ_plain_row(k, work, o);
        if (rc) {
            res_clear_r_result();
            return rc;
        }
    }
    return g_interp.break_flag;
}
