// The correlate command: correlations or covariances of variables, or of the coefficients of the current results.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/ts_materialize.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/varlist.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_moments.h"
#include "estimation/est_post.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "estimation/est_table.h"
#include "matrix/mat_family.h"
#include "matrix/mat_store.h"
#include "stats/stats_cmds.h"

namespace {

// What is shown: the indices first .. last of the work array, their
// column names and row labels.
struct CorrTable {
    // Borrowed from cmd_correlate, which keeps the buffer alive until the mode function returns.
    double* a = nullptr;   // matsize-strided
    int ms = 0;
    // Data mode shows 1 .. p because index 0 holds the count N; coefficient mode shows 0 .. k - 1.
    // The defaults describe an empty range.
    int first = 0, last = -1;
    bool covariance = false;
    bool data = false;     // rows are the varlist's elements
    bool anova = false;    // rows and columns "r<i>"
    int anova_base = 0;    // the number of the first "r" row
    bool equations = false;
    bool operators = false;
    MatStripe names;       // by display position (from first)
    // Standard deviations, indexed like the work array and not by display position; show() fills
    // them before cell() is used for a correlation.
    std::vector<double> sd;
    double& at(int i, int j) const { return a[static_cast<long>(i) * ms + j]; }
};

// The shown value of cell (r, c), r >= c, as printed and saved.
double cell(const CorrTable& t, int r, int c) {
    if (t.covariance) return t.at(r, c);
    const double sr = t.sd[static_cast<size_t>(r)], sc = t.sd[static_cast<size_t>(c)];
    // The diagonal is set to exactly 1 rather than divided out, and is missing for a variable that
    // does not vary. Off it, a covariance of 3 with standard deviations 2 and 3 gives 3 / 6 = 0.5.
    if (r == c) return sr == 0 || is_missing(sr) ? MISSING : 1.0;
    const double d = sr * sc;
    return d == 0 || is_missing(d) || is_missing(t.at(r, c)) ? MISSING : t.at(r, c) / d;
}

const MatName& name_of(const CorrTable& t, int i) { return t.names[static_cast<size_t>(i - t.first)]; }

int row_label(const CorrTable& t, int r) {
    // Labels come from the parsed varlist, so data_mode must put the typed elements back before
    // show() runs.
    if (t.data) return est_row_label_varlist(g_parsed.vars, g_parsed.ops, g_parsed.nvars, r - t.first, 10);
    if (t.anova) {
        out_printf("%8s |", ("r" + std::to_string(r - t.first + t.anova_base)).c_str());
        return g_interp.break_flag;
    }
    return est_row_label(t.names, r - t.first, 10, t.operators);
}

// The header lines, the rule and the rows of columns c0 .. c1.
int print_block(const CorrTable& t, int c0, int c1) {
    OutStyleGuard style(STYLE_TEXT);
    if (t.equations) {
        out_spaces(9);
        out_text("|");
        out_spaces(1);
        for (int c = c0; c <= c1; ++c) {
            const MatName& n = name_of(t, c);
            // An equation name is printed over the first column of its run and again at the start
            // of each block. Testing c == c0 first also keeps name_of from being asked for the
            // position before the first name.
            if (c == c0 || std::strcmp(n.eq, name_of(t, c - 1).eq) != 0)
                out_printf("%9s", (std::string(n.eq) + ":").c_str());
            else
                out_spaces(9);
        }
        out_newline();
    }
    if (t.operators) {
        out_spaces(9);
        out_text("|");
        out_spaces(1);
        for (int c = c0; c <= c1; ++c) {
            std::string ts = name_of(t, c).ts;
            if (ts.empty()) {
                out_spaces(9);
                continue;
            }
            // Up to 7 characters and the dot fit the 9-wide column with a blank before them; a
            // longer prefix is cut to 6.
            if (ts.size() > 7) ts = ts.substr(0, 6);
            out_printf("%9s", (ts + ".").c_str());
        }
        out_newline();
    }
    out_spaces(9);
    out_text("|");
    for (int c = c0; c <= c1; ++c) {
        if (t.anova) out_printf("%9s", ("r" + std::to_string(c - t.first + t.anova_base)).c_str());
        else out_printf("%9s", name_of(t, c).name);
    }
    out_newline();
    out_repeat_char('-', 9);
    out_char('+');
    out_repeat_char('-', 9 * (c1 - c0 + 1));
    if (out_newline()) return 1;
    // Only the lower triangle is shown, so a block starts at the row of its first column and runs
    // to the last row: of ten variables, the second block has columns and rows 8 to 10.
    for (int r = c0; r <= t.last; ++r) {
        if (int b = sys_poll_step()) return b;
        if (t.equations && (r == c0 || std::strcmp(name_of(t, r).eq, name_of(t, r - 1).eq) != 0)) {
            out_printf("%-9s|", name_of(t, r).eq);
            out_newline();
        }
        if (int rc = row_label(t, r)) return rc;
        g_out.style = STYLE_RESULT;
        for (int c = c0; c <= c1 && c <= r; ++c) {
            const double v = cell(t, r, c);
            if (t.covariance) {
                out_spaces(1);
                out_print_num("%8.0g", v);
            } else {
                out_print_num(is_missing(v) ? "%9.0f" : "%9.4f", v);
            }
        }
        g_out.style = STYLE_TEXT;
        if (out_newline()) return 1;
    }
    return out_newline();
}

// Prints the table in blocks and saves the first two shown indices.
int show(CorrTable& t, bool wrap) {
    t.sd.assign(static_cast<size_t>(t.ms), MISSING);
    for (int i = t.first; i <= t.last; ++i) {
        const double v = t.at(i, i);
        // The root is not taken of a missing or negative variance; the deviation becomes missing,
        // and cell() then shows a missing diagonal correlation.
        t.sd[static_cast<size_t>(i)] = is_missing(v) || v < 0 ? MISSING : std::sqrt(v);
    }
    if (g_out.level < LEVEL_QUIET) {
        // Without wrap a block holds up to 7 columns: ten variables print as 7 and then 3. With
        // wrap the step covers the whole range in one block.
        const int step = wrap ? t.last - t.first + 1 : 7;
        for (int c0 = t.first; c0 <= t.last; c0 += step)
            if (int rc = print_block(t, c0, std::min(t.last, c0 + step - 1))) return rc;
    }
    const int a = t.first;
    // With a single shown index there is no pair, so the covariance or correlation and the second
    // diagonal entry are saved as missing.
    const bool two = t.last >= a + 1;
    if (t.covariance) {
        const double cov = two ? t.at(a + 1, a) : MISSING;
        const double v2 = two ? t.at(a + 1, a + 1) : MISSING;
        const double v1 = t.at(a, a);
        res_post_r_scalar("cov_12", cov);
        res_post_r_scalar("Var_2", v2);
        res_post_r_scalar("Var_1", v1);
        // Slots 3, 4 and 5 hold the first diagonal entry, the pair and the second diagonal entry;
        // the correlation branch keeps the same order.
        g_result[3] = v1, g_result[4] = cov, g_result[5] = v2;
    } else {
        const double rho = two ? cell(t, a + 1, a) : MISSING;
        res_post_r_scalar("rho", rho);
        g_result[3] = cell(t, a, a);
        g_result[4] = rho;
        g_result[5] = two ? cell(t, a + 1, a + 1) : MISSING;
    }
    return g_interp.break_flag;
}

int data_mode(CorrTable& t, bool means, bool format, bool wrap) {
    // Operated elements are read from work variables; the labels keep the
    // elements as typed.
    std::vector<int> vars(g_parsed.vars, g_parsed.vars + g_parsed.nvars);
    std::vector<VarElemOps> ops(g_parsed.ops, g_parsed.ops + g_parsed.nvars);
    if (int rc = ts_materialize_varlist()) return rc;
    const unsigned char about_means = 1;
    EstFit est;
    est.model = est_model_from_command();
    int rc = mat_accum_moments(est.model, &est.sample, 0, t.a, 1, means, format, &about_means, 0);
    // The typed elements go back before rc is looked at, so the failure path leaves them restored
    // as well.
    std::copy(vars.begin(), vars.end(), g_parsed.vars);
    std::copy(ops.begin(), ops.end(), g_parsed.ops);
    if (rc) {
        res_post_r_scalar("N", 0);
        g_result[1] = 0;
        return est_by_rc(rc);
    }
    const double n = t.at(0, 0);
    res_post_r_scalar("N", n);
    g_result[1] = n;
    const int p = g_parsed.nvars;
    // Covariances from the centred cross products, divisor N - 1.
    for (int i = 1; i <= p; ++i)
        for (int j = 1; j <= i; ++j) t.at(i, j) = t.at(j, i) = t.at(i, j) / (n - 1);
    t.first = 1, t.last = p;
    t.data = true;
    t.names.assign(static_cast<size_t>(p), MatName{});
    for (int k = 0; k < p; ++k) {
        MatName& m = t.names[static_cast<size_t>(k)];
        // An operated element is named by its base variable, with the operators kept apart in ts
        // for their own header line.
        const int base = g_parsed.ops[k].ops ? g_parsed.ops[k].base : g_parsed.vars[k];
        if (base > 0) std::snprintf(m.name, sizeof m.name, "%s", var_name(base));
        if (g_parsed.ops[k].ops > 0) {
            // A positive ops is a 1-based index into g_ts_ops, hence the subtraction.
            std::snprintf(m.ts, sizeof m.ts, "%s", ts_format_ops(&g_ts_ops[g_parsed.ops[k].ops - 1], false));
            t.operators = t.operators || m.ts[0];
        }
    }
    return show(t, wrap);
}

int coef_mode(CorrTable& t, bool wrap) {
    const int cls = est_kind_class();
    if (!est_class_testable(cls)) return err_report(ERR_NO_ESTIMATES);
    int k = 0;
    if (int rc = est_variance_load(t.a, &k)) return err_report(rc);
    // The dropped constant is told by its stored zero variance, not by a
    // variance that a perfect fit's zero mean square makes zero.
    const bool last_dropped = k > 0 && mat_elem("VCE", k - 1, k - 1) == 0;
    t.names = est_result_stripe();
    t.names.resize(static_cast<size_t>(k));
    RegressResults rr{};
    const bool have_rr = est_regress_read(&rr);
    // The last index is left out only when all these conditions hold. Where one fails, a zero
    // variance that stays in the table makes its correlations missing.
    if ((cls == EST_CLASS_LINEAR || cls == EST_CLASS_ROBUST) && have_rr && rr.hascons && last_dropped) --k;
    if (cls == EST_CLASS_ANOVA) {
        t.anova = true;
        int count = 0;
        if (mem_obj_find("regress", OBJ_EST, &count)) k = std::min(k, count);
        // Numbering starts at r0, or at r1 when the regression results were read and report no
        // constant.
        t.anova_base = have_rr && !rr.has_constant ? 1 : 0;
    }
    if (cls == EST_CLASS_MULTINOMIAL || cls == EST_CLASS_POSTED_EQ)
        for (const MatName& n : t.names) t.equations = t.equations || n.eq[0];
    for (const MatName& n : t.names) t.operators = t.operators || n.ts[0];
    t.first = 0, t.last = k - 1;
    return show(t, wrap);
}

}  // namespace

// What the command accepts is set before syn_parse_std reads it. One matsize-square buffer is then
// filled by data_mode from the sample or, with _coef, by coef_mode from the stored variance
// matrix, and both end in show(), which prints the table and saves the results.
int cmd_correlate(int) {
    g_accept.varlist = ACCEPT_OPTIONAL;
    g_accept.tsops = ACCEPT_OPTIONAL;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_OPTIONAL;
    res_clear_r_result();
    if (int rc = syn_parse_std()) return rc;
    syn_weight_analytic(WGT_AWEIGHT, 2);
    if (g_flags.by_state) syn_opts_reset();
    CorrTable t;
    t.covariance = syn_opt_present("covariance", 1, 0) == 1;
    const bool coef = syn_opt_present("_coef", 2, 0) == 1;
    const bool wrap = syn_opt_present("wrap", 1, 0) == 1;
    bool format = true, means = false;
    // These two options concern the data only; with _coef they are not looked up before
    // syn_opts_check.
    if (!coef) {
        format = syn_opt_present("format", 1, 1) == 1;
        means = syn_opt_present("means", 1, 0) == 1;
    }
    if (int rc = syn_opts_check()) return rc;
    t.ms = mat_matsize();
    // The size is widened before multiplying, and a failed allocation gives null, which is
    // returned as a code and not thrown.
    std::unique_ptr<double[]> a(new (std::nothrow) double[static_cast<size_t>(t.ms) * t.ms]);
    if (!a) return ERR_WORK_ALLOC;
    t.a = a.get();
    return coef ? coef_mode(t, wrap) : data_mode(t, means, format, wrap);
}
