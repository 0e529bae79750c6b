// Output of linear-model results: the analysis-of-variance header, the robust header and the coefficient table.
#include "stats/reg_output.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/results.h"
#include "estimation/est_results.h"
#include "estimation/est_robust.h"
#include "estimation/est_table.h"
#include "matrix/mat_store.h"
#include "stats/reg_post.h"

namespace {

// Column where the statistics beside the header rows start, less one.
constexpr int STAT_INDENT = 15;
// F statistics beyond this print as missing in the header.
constexpr double F_SHOWN_MAX = 99999;
// The header's rules: the label cell, then the body of the source rows.
constexpr int RULE_LABEL = 9;
// A source row is 9 columns of label, a bar and a blank, then 11 + 6 + 1 + 11 for the numbers, 40
// in all. The rule matches it as 9 + 1 + 30, so changing a format in header_row means changing
// this too.
constexpr int RULE_BODY = 30;
// With the label cell and the joint this gives 9 + 1 + 68 = 78 columns, the full width of a
// coefficient row.
constexpr int TABLE_RULE_REST = 68;
// Titles beside the header rows, padded to this width before "= ".
constexpr int STAT_LABEL_WIDTH = 14;

// The format must take exactly one long, as "%8ld" does.
int cnumber(const char* fmt, long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, v);
    return out_styled(STYLE_RESULT, buf);
}
// Missing turns into 0 before the cast, and a fraction is cut off.
long as_long(double v) { return is_missing(v) ? 0 : static_cast<long>(v); }

// "F(df_m,df_r) =" with the statistic; F beyond the shown range is missing.
void f_line(const RegressResults& r) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "F(%3d,%6ld) =", r.df_m, static_cast<long>(r.df_r));
    est_out_text(buf);
    // Only the printed value is limited: 99999 still shows and 100000 does not. model_p uses the
    // unlimited F, so Prob > F can appear beside a missing F.
    est_out_number("%8.2f", !is_missing(r.f) && r.f > F_SHOWN_MAX ? MISSING : r.f);
}

// The label of a statistic beside the header and its value.
int header_stat(const char* label, const char* fmt, double value) {
    // Label and "= " take 16 columns and a 7-wide value ends at 23, the same as the 15 + 8 of the
    // F and "Number of obs" lines. Since this also ends the line, it has to be the last thing
    // written on a row.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%-*s= ", STAT_LABEL_WIDTH, label);
    est_out_text(buf);
    est_out_number(fmt, value);
    return est_out_newline();
}

// One source row of the analysis-of-variance header.
void header_row(const char* label, double ss, long df) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%8s ", label);
    est_out_text(buf);
    est_out_text("| ");
    est_out_number("%11.2g", ss);
    est_out_count(df, 6);
    out_styled(STYLE_RESULT, " ");
    // With no degrees of freedom the mean square is missing, which avoids dividing by zero.
    est_out_number("%11.2g", df == 0 ? MISSING : ss / static_cast<double>(df));
}

// The joint sits in column 10, in line with the bar of the source rows.
void header_rule(bool is_anova) {
    est_out_rule(RULE_LABEL);
    est_out_text(is_anova ? "-" : "+");
    est_out_rule(RULE_BODY);
}

// Prob > F of the model test.
double model_p(const RegressResults& r) {
    if (is_missing(r.f)) return MISSING;
    return num_fprob(r.f, r.df_m, r.df_r);
}

int root_mse(const RegressResults& r) {
    return header_stat("Root MSE", "%7.2g", num_sqrt_m(r.mse));
}

// Label of an anova row: up to three lines; the last one is padded to the
// label column or, when longer, followed by a new line.
void anova_row_label(RegAnovaLabel label, int i, const MatStripe& names) {
    std::string lines[3];
    // The callback takes precedence over the stripe. With no callback and no name at this index
    // the label stays empty and prints as 12 blanks.
    if (label) {
        label(i, lines);
    } else if (i < static_cast<int>(names.size())) {
        lines[0] = names[static_cast<size_t>(i)].name;
    }
    // Finds the last line with text; an empty line before it still prints as a blank line.
    int last = 0;
    for (int j = 0; j < 3; ++j)
        if (!lines[j].empty()) last = j;
    for (int j = 0; j < last; ++j) {
        est_out_text(lines[j].c_str());
        est_out_newline();
    }
    const std::string& t = lines[last];
    est_out_text(t.c_str());
    // Numbers start after 12 columns. A 3-character label gets 9 blanks and one of 11 gets a
    // single blank, while one of 12 would leave no gap, so the numbers move to a new line.
    if (t.size() > 11) {
        est_out_newline();
        est_out_blanks(12);
    } else {
        est_out_blanks(12 - static_cast<int>(t.size()));
    }
}

// Label of a regress row; false when the row is omitted (the constant
// under eform).
bool regress_row_label(bool eform, bool grouped, const MatStripe& names, int i) {
    // The index is not checked here; display_body tests it against the stripe size before calling.
    const MatName& n = names[static_cast<size_t>(i)];
    if (eform && std::strcmp(n.name, "_cons") == 0) return false;
    if (grouped) {
        est_row_label(names, i, EST_LABEL_WIDTH, true);
        est_out_blanks(2);
        return true;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%8s ", n.name);
    est_out_text(buf);
    est_out_text("|");
    est_out_blanks(2);
    return true;
}

// The arrays of one display: "VCE", "_b" and the second vector.
struct DisplayArrays {
    std::unique_ptr<double[]> v, b, s;
    int ms = 0;
    bool ok() const { return v && b && s; }
    // Rows are ms apart whatever the number of coefficients: with ms = 40, element (2, 2) is at
    // 82. The index is widened to 64 bits before multiplying.
    double at(int i, int j) const { return v[static_cast<int64_t>(i) * ms + j]; }
};

int display_body(const unsigned char* row_filter, bool beta, bool header, const char* eform_text,
                 RegAnovaLabel anova_label, DisplayArrays& a) {
    const int cls = est_kind_class();
    if (!est_class_linear(cls)) return err_report(ERR_NO_ESTIMATES);
    const bool is_anova = cls == EST_CLASS_ANOVA;
    const bool robust = cls == EST_CLASS_ROBUST;
    RegressResults r;
    if (!est_regress_read(&r)) return err_report(ERR_NO_ESTIMATES);
    // The lookups and reads below run under the estimation object type. It is restored before the
    // error return and before output starts, so names and sizes needed later are copied out first.
    MatTypeGuard est_type(OBJ_EST);
    MatHandle bh, vh, sh;
    mat_find("_b", &bh);
    mat_find("VCE", &vh);
    mat_find(beta ? "s2" : "mns", &sh);
    const bool iv = !is_anova && mem_obj_find("xrx", OBJ_EST) != nullptr;
    const int k = bh.obj ? bh.cols : 0;
    int rc = 0;
    if (!bh.obj || !vh.obj) rc = err_report(ERR_NO_ESTIMATES);
    else if (k > a.ms || vh.rows > a.ms || (sh.obj && sh.cols > a.ms)) rc = err_report(ERR_MATSIZE);
    if (!rc) {
        mat_read_row(&bh, 0, a.b.get());
        mat_load("VCE", a.v.get());
        // Entries that the second vector does not cover read as zero.
        std::fill(a.s.get(), a.s.get() + a.ms, 0.0);
        if (sh.obj) mat_read_row(&sh, 0, a.s.get());
    }
    const int s_count = sh.obj ? sh.cols : 0;
    const MatStripe names = est_coef_stripe();
    est_type.restore();
    if (rc) return rc;

    int shown = k;
    if (r.hascons && k > 0) {
        // The last coefficient is the constant here. A nonzero variance keeps its row and prints
        // the note; a zero variance hides the row.
        if (a.at(k - 1, k - 1) != 0.0) {
            {
                OutStyleGuard note(STYLE_INPUT);
                out_text("(Note: ");
                out_text("hascons false)");
            }
            est_out_newline();
        } else {
            shown = k - 1;
        }
    }
    // Results are staged before the quiet test, so they are set even when nothing is printed.
    reg_stage_results(r);
    if (g_out.level >= LEVEL_QUIET) return 0;

    if (header) {
        rc = robust ? reg_header_robust(r, !iv) : reg_header_anova(r, is_anova, !iv);
        if (rc) return rc;
    }
    const bool eform = eform_text && *eform_text;
    reg_table_head(eform ? eform_text : nullptr, r.depname, r.depts, is_anova, beta);
    const double crit = beta ? 0.0 : est_crit_value(r.df_r, est_table_level());
    const bool grouped = g_est_ts_names || mem_obj_find("recipes", OBJ_EST) != nullptr;
    for (int i = 0; i < shown; ++i) {
        // The filter is indexed by coefficient position and needs an entry for every shown row;
        // null shows them all.
        if (row_filter && !row_filter[i]) continue;
        if (is_anova) {
            anova_row_label(anova_label, i, names);
        } else if (i >= static_cast<int>(names.size()) ||
                   !regress_row_label(eform, grouped, names, i)) {
            continue;
        }
        const double vii = a.at(i, i);
        // Both must be zero: a zero variance with a nonzero coefficient still prints numbers.
        if (vii == 0.0 && a.b[i] == 0.0) {
            out_styled(STYLE_RESULT, "(dropped)");
        } else {
            double bv = MISSING;
            // Element 0 of the vector belongs to the dependent variable and i + 1 to coefficient
            // i. With b = 2, s[0] = 16 and s[i + 1] = 4 the beta is 2 * sqrt(4 / 16) = 1.
            // Coefficients past the end of the vector, or with a zero entry, get missing.
            if (beta && s_count > i + 1 && a.s[0] != 0.0 && a.s[i + 1] != 0.0)
                bv = a.b[i] * std::sqrt(a.s[i + 1] / a.s[0]);
            reg_row_numbers(eform ? eform_text : nullptr, r, a.b[i], vii, crit, bv, beta);
        }
        // A nonzero code from the newline stops the table at once, without the closing rule.
        if (int brk = est_out_newline()) return brk;
    }
    return est_table_end_rule();
}

}  // namespace

int reg_header_anova(const RegressResults& r, bool is_anova, bool not_iv) {
    // The stepwise mark wins over the instrumental variables title; 68 blanks plus its 10
    // characters end at column 78.
    if (r.stepwise >= 0) {
        est_out_blanks(68);
        est_out_text("(stepwise)");
    } else if (!not_iv) {
        est_out_newline();
        est_out_text("Instrumental variables (2SLS) regression");
        est_out_newline();
    }
    est_out_newline();
    est_out_text("  Source |       SS       df       MS");
    // The titles take 37 columns, so 18 blanks bring the statistics to column 55, where 40 +
    // STAT_INDENT puts them on the rows below.
    est_out_blanks(18);
    est_out_text("Number of obs =");
    cnumber("%8ld", as_long(reg_count(r)));
    est_out_newline();
    header_rule(is_anova);
    est_out_blanks(STAT_INDENT);
    f_line(r);
    est_out_newline();
    header_row("Model", r.mss, r.df_m);
    est_out_blanks(STAT_INDENT);
    header_stat("Prob > F", "%7.4f", model_p(r));
    header_row("Residual", r.rss, r.df_r);
    est_out_blanks(STAT_INDENT);
    header_stat("R-squared", "%7.4f", r.r2);
    header_rule(is_anova);
    est_out_blanks(STAT_INDENT);
    header_stat("Adj R-squared", "%7.4f", r.r2_a);
    header_row("Total", r.tss, r.n_less_cons);
    est_out_blanks(STAT_INDENT);
    root_mse(r);
    return est_out_newline();
}

int reg_header_robust(const RegressResults& r, bool not_iv) {
    est_out_newline();
    est_out_text(not_iv ? "R" : "IV (2SLS) r");
    est_out_text("egression with robust standard errors");
    // Both titles end at column 55: 38 + 17 for the plain one, 48 + 7 for the instrumental
    // variables one.
    est_out_blanks(not_iv ? 17 : 7);
    est_out_text("Number of obs =");
    cnumber("%8ld", as_long(reg_count(r)));
    est_out_newline();
    est_out_blanks(55);
    f_line(r);
    est_out_newline();
    est_out_blanks(40 + STAT_INDENT);
    header_stat("Prob > F", "%7.4f", model_p(r));
    est_out_blanks(40 + STAT_INDENT);
    header_stat("R-squared", "%7.4f", r.r2);
    est_clusters_line(55);
    root_mse(r);
    return est_out_newline();
}

int reg_table_head(const char* eform_text, const char* depname, const char* depts, bool is_anova,
                   bool beta) {
    est_table_begin_rule();
    const char* title = eform_text && *eform_text ? eform_text : "Coef.";
    est_table_header_cols(0, title, depname, depts, false, beta);
    est_out_rule(RULE_LABEL);
    est_out_text(is_anova ? "-" : "+");
    est_out_rule(TABLE_RULE_REST);
    return est_out_newline();
}

int reg_row_numbers(const char* eform_text, const RegressResults& r, double b, double v,
                    double crit, double beta_value, bool beta) {
    const double scale = est_vce_scale();
    // The stored matrix is unscaled at this point; a missing scale or element makes the variance
    // missing instead of entering the product.
    const double variance = is_missing(scale) || is_missing(v) ? MISSING : scale * v;
    CoefStats s{};
    s.crit = beta ? 0.0 : crit;
    s.df = r.df_r;
    est_coef_stats(eform_text && *eform_text, b, variance, &s);
    est_out_number("%9.0g", s.b);
    est_out_blanks(2);
    // A zero variance shows a missing standard error, not 0.
    est_out_number("%9.0g", variance == 0.0 ? MISSING : s.se);
    est_out_blanks(2);
    est_out_number("%9.3f", s.stat);
    est_out_blanks(3);
    est_out_number("%5.3f", s.p);
    if (beta) {
        // These 18 blanks equal the 6 + 9 + 3 columns before the upper limit, so the beta lands in
        // that last column.
        est_out_blanks(18);
        return est_out_number("%9.0g", beta_value);
    }
    est_out_blanks(6);
    est_out_number("%9.0g", s.lo);
    est_out_blanks(3);
    return est_out_number("%9.0g", s.hi);
}

int reg_display(const unsigned char* row_filter, bool beta, bool header, const char* eform_text,
                RegAnovaLabel anova_label) {
    // The arrays are sized by the matrix size limit, not by the model, so the square one grows
    // fast: a limit of 800 takes 640,000 doubles. Allocation failure gives a null pointer, caught
    // by ok(), and the arrays are freed on every return.
    DisplayArrays a;
    a.ms = mat_matsize();
    const size_t n = static_cast<size_t>(a.ms);
    a.v.reset(new (std::nothrow) double[n * n]);
    a.b.reset(new (std::nothrow) double[n]);
    a.s.reset(new (std::nothrow) double[n]);
    if (!a.ok()) return ERR_WORK_ALLOC;
    return display_body(row_filter, beta, header, eform_text, anova_label, a);
}
