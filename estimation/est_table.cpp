// The coefficient table of estimation results, its results header and its row labels.
#include "estimation/est_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/varlist.h"
#include "data/variables.h"
#include "estimation/est_context.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"

namespace {

// The inner rule: the label column, "+", and the rest of the table.
constexpr int LABEL_RULE = 9;
// With the 9-column label rule and the "+", a separator line is 9 + 1 + 68 = 78 columns wide.
constexpr int REST_RULE = 68;
// The right-hand labels of the header start after this column.
constexpr int HEADER_LEFT = 50;
// exp() of a coefficient beyond these is out of range of a double.
constexpr double EXP_LIMIT = 709;
// Statistics beyond this print as missing.
constexpr double STAT_LIMIT = 9999;
// Header statistics beyond these print in exponent form.
constexpr double CHI2_PLAIN_MAX = 1e7;
constexpr double R2_PLAIN_MAX = 1000;

// The pending label and whether a label cell has opened the current line.
std::string s_pending;
bool s_line_open = false;
// Tells a pending label that is empty from no pending label at all: est_table_label(nullptr)
// stores "" and still sets this.
bool s_pending_set = false;
// The confidence level set for the table; 0 or less means the level in g_set applies.
int s_level = 0;

// The style is global state in g_out, so each helper here sets it before printing instead of
// relying on what the last caller left.
int text(const char* s) {
    g_out.style = STYLE_TEXT;
    return out_text(s);
}
int text(const std::string& s) { return text(s.c_str()); }
// Prints in the result style and puts the text style back, so that direct out_ calls made
// afterwards come out as plain text.
int result(const char* s) {
    g_out.style = STYLE_RESULT;
    const int b = out_text(s);
    g_out.style = STYLE_TEXT;
    return b;
}
int number(const char* fmt, double v) { return result(out_format_num(fmt, v)); }
// A count of 0 or less prints nothing and returns the break flag, so callers may pass a computed
// gap that comes out negative.
int blanks(int n) {
    g_out.style = STYLE_TEXT;
    return n > 0 ? out_spaces(n) : g_interp.break_flag;
}
int newline() {
    g_out.style = STYLE_TEXT;
    return out_newline();
}
// Fills on the right only and never cuts: a longer string comes back whole and pushes the rest of
// its line to the right.
std::string padded(std::string s, int width) {
    if (static_cast<int>(s.size()) < width) s.append(static_cast<size_t>(width) - s.size(), ' ');
    return s;
}
// The right-aligned counterpart of padded, with the same rule that a string too long for the width
// is left whole.
std::string right(const std::string& s, int width) {
    return static_cast<int>(s.size()) >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string trimmed_num(const char* fmt, double v) {
    const char* s = out_format_num(fmt, v);
    while (*s == ' ') ++s;
    return s;
}

// Splits a label "prefix.name" at its last ".".
void split_label(const std::string& label, std::string* prefix, std::string* name) {
    // The last dot decides, so "a.b.x" gives prefix "a.b" and name "x"; without a dot the prefix
    // is cleared, not left at its old value.
    const size_t dot = label.rfind('.');
    if (dot == std::string::npos) {
        prefix->clear();
        *name = label;
    } else {
        *prefix = label.substr(0, dot);
        *name = label.substr(dot + 1);
    }
}

// The dependent-variable cell of the heading: 10 columns ending in "|" (or
// a blank with no_bar); with grouped names a prefix that does not fit takes
// lines of its own.
void depvar_cell(const std::string& name, const std::string& prefix, bool no_bar) {
    const char* bar = no_bar ? " " : "|";
    // Without grouping the name is right-aligned in 8 columns and followed by a blank and the bar,
    // which makes the 10 columns.
    if (!g_est_ts_names) {
        const std::string whole = prefix.empty() ? name : prefix + "." + name;
        text(right(whole, 8) + " " + bar);
        return;
    }
    if (prefix.empty()) {
        text(padded(name, 9) + bar);
        return;
    }
    const std::string whole = prefix + "." + name;
    if (whole.size() <= 8) {
        text(padded(whole, 9) + bar);
        return;
    }
    // The prefix goes out in pieces of 8: one of 10 characters prints its first 8 on one line and
    // the other 2 on the next. The name then gets the last line, which stays open for the column
    // titles.
    std::string p = prefix;
    while (p.size() > 8) {
        text(p.substr(0, 8) + " |");
        newline();
        p = p.substr(8);
    }
    // The joining dot is added only where it still fits in 8 columns; a last piece of exactly 8
    // characters goes without it.
    if (p.size() + 1 <= 8) p += ".";
    text(padded(p, 9) + bar);
    newline();
    text(right(name, 8) + " " + bar);
}

// est_coef_stats leaves the standard error missing when the variance is missing, zero or negative,
// so a zero estimate without a usable variance is what shows as "(dropped)".
bool dropped_row(const CoefStats& s) { return s.b == 0 && is_missing(s.se); }

// The offset text of equation eq (0-based): e(offset), else e(offset#).
std::string offset_text(int eq) {
    char buf[RES_PAIR_BUF];
    std::string t;
    if (res_find_e("offset") == 20000) {
        t = res_get_e_macro("offset", buf, sizeof buf);
    } else {
        // The macro names count equations from 1 while eq counts from 0: equation 0 reads
        // e(offset1).
        const std::string name = "offset" + std::to_string(eq + 1);
        t = res_get_e_macro(name.c_str(), buf, sizeof buf);
    }
    // Outer blanks are stripped; a text of blanks only becomes empty, which offset_row takes as no
    // offset.
    const size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    t = t.substr(a, t.find_last_not_of(' ') - a + 1);
    return t;
}

// The offset or exposure row of equation eq; nothing without one.
int offset_row(int eq) {
    std::string t = offset_text(eq);
    bool exposure = false;
    // An offset written as a logarithm is shown as an exposure, under the name inside the
    // parentheses: "ln( pop )" prints as "pop" with "(exposure)". Without a closing parenthesis
    // the rest of the text is taken.
    if (t.compare(0, 3, "ln(") == 0) {
        exposure = true;
        size_t a = 3;
        while (a < t.size() && t[a] == ' ') ++a;
        const size_t close = t.find(')', a);
        t = t.substr(a, close == std::string::npos ? std::string::npos : close - a);
        while (!t.empty() && t.back() == ' ') t.pop_back();
    }
    // Returning 0 without printing lets table_rows carry on as if the row had not been asked for.
    if (t.empty()) return 0;
    text((g_est_ts_names ? padded(t, 8) : right(t, 8)) + " |");
    text(exposure ? " (exposure)" : "   (offset)");
    return newline();
}

// Prints columns start..end-1 of row eq_row of "_b"; with n_ancillary the
// last n_ancillary columns of the row are ancillary parameters.
int table_rows(bool eform, int n_ancillary, int df, int eq_row, int start, int end,
               int offset_eq, bool whole_row) {
    MatHandle b, v;
    // Both matrices are looked up with the object type switched to OBJ_EST; the type is restored
    // before any other work is done.
    MatTypeGuard est_type(OBJ_EST);
    mat_find("_b", &b);
    mat_find("VCE", &v);
    est_type.restore();
    const MatStripe names = est_coef_stripe();
    if (!b.obj || !v.obj || names.empty()) return ERR_HEAP_FULL;
    if (whole_row) {
        start = 0;
        end = b.cols;
    }
    // With 6 columns and 2 ancillary ones this is 4, the first ancillary column. The value -1
    // matches no column and so turns the ancillary layout off.
    const int first_anc = whole_row && n_ancillary > 0 ? end - n_ancillary : -1;
    const double crit = est_crit_value(df, est_table_level());
    bool anc_done = false;
    for (int i = start; i < end; ++i) {
        // The offset belongs to the regressors, so its row goes above the separator that opens the
        // ancillary part; anc_done then keeps it from being printed again after the loop.
        if (i == first_anc) {
            if (int rc = offset_row(offset_eq)) return rc;
            est_table_separator();
            anc_done = true;
        }
        // A column beyond the end of the stripe falls back to the first name, which keeps the
        // index in range.
        const size_t ni = static_cast<size_t>(i < static_cast<int>(names.size()) ? i : 0);
        // Exponentiated tables leave out the constant; the skip comes before the label so that no
        // part of the row is printed.
        if (eform && std::strcmp(names[ni].name, "_cons") == 0) continue;
        est_row_label(names, static_cast<int>(ni), EST_LABEL_WIDTH, g_est_ts_names != 0);
        blanks(2);
        CoefStats s{};
        // crit and df are inputs of est_coef_stats and must be set before the call.
        s.crit = crit;
        s.df = df;
        // The VCE runs over all equations in one sequence, row after row of "_b": with 3 columns,
        // column 2 of row 1 is at 1 * 3 + 2 = 5, and the variance is the diagonal element there.
        const int pos = eq_row * b.cols + i;
        const double var = est_variance_elem(pos, pos);
        est_coef_stats(eform, mat_get_elem(&b, eq_row, i), var, &s);
        if (dropped_row(s)) {
            result("(dropped)");
        } else {
            number("%9.0g", s.b);
            blanks(2);
            number("%9.0g", s.se);
            // Ancillary rows show only the estimate and its standard error; the first of them
            // carries the caption where the test statistics would be.
            if (first_anc >= 0 && i >= first_anc) {
                if (i == first_anc) {
                    const bool several = n_ancillary > 1;
                    // The plural caption is one character longer, so it gets one blank less and
                    // both end in the same column (13 + 22 = 14 + 21 = 35).
                    blanks(several ? 13 : 14);
                    text(several ? "(Ancillary parameters)" : "(Ancillary parameter)");
                }
            } else {
                blanks(2);
                number("%9.3f", s.stat);
                blanks(3);
                number("%5.3f", s.p);
                blanks(6);
                number("%9.0g", s.lo);
                blanks(3);
                number("%9.0g", s.hi);
            }
        }
        if (int brk = newline()) return brk;
    }
    // Without an ancillary part the offset row closes the rows of the equation.
    if (!anc_done)
        if (int rc = offset_row(offset_eq)) return rc;
    return g_interp.break_flag ? 1 : 0;
}

}  // namespace

// Reads out->df and out->crit, which the caller sets first, and fills in the other fields. A
// negative df selects the normal distribution. The statistic and p-value always come from the
// untransformed coefficient, so with eform they still test a coefficient of 0.
void est_coef_stats(bool eform, double coef, double variance, CoefStats* out) {
    out->b = coef;
    out->se = out->stat = out->p = out->lo = out->hi = MISSING;
    if (eform) out->b = coef > EXP_LIMIT ? MISSING : coef < -EXP_LIMIT ? 0.0 : std::exp(coef);
    // Only the estimate is given in this case; the other results stay missing.
    if (is_missing(coef) || is_missing(variance) || !(variance > 0)) return;
    const double s = std::sqrt(variance);
    double stat = coef / s;
    // The p-value is taken before the limit below is applied, so a statistic of 20000 prints as
    // missing but keeps its p-value.
    out->p = out->df < 0 ? 2 * num_normprob(-std::fabs(stat)) : num_tprob(stat, out->df);
    if (std::fabs(stat) > STAT_LIMIT) stat = MISSING;
    out->stat = stat;
    if (!is_missing(out->crit)) {
        out->lo = coef - out->crit * s;
        out->hi = coef + out->crit * s;
    }
    if (!eform) {
        out->se = s;
        return;
    }
    if (is_missing(out->b)) return;
    // The standard error is scaled by the derivative of exp(), while the limits are transformed
    // directly. With coefficient 0.5, standard error 0.1 and critical value 1.96 the estimate is
    // 1.649, its standard error 0.165, and the interval 1.355 to 2.006, not symmetric about the
    // estimate.
    out->se = out->b * s;
    if (!is_missing(out->lo)) {
        out->lo = std::exp(out->lo);
        out->hi = std::exp(out->hi);
    }
}

// For level 95 the normal branch asks for the quantile at 1 - 0.05 / 2 = 0.975, about 1.96;
// num_invt is handed the central probability 0.95 itself.
double est_crit_value(int df, int level) {
    const double p = level / 100.0;
    if (df < 0) return num_invnorm(1 - (1 - p) / 2);
    return num_invt(p, df);
}

void est_table_set_level(int level) { s_level = level; }
int est_table_level() { return s_level > 0 ? s_level : g_set.level; }

int est_table_df() {
    const double df = res_get_e_scalar("df_r");
    // A missing e(df_r) becomes -1, the value that est_crit_value, est_coef_stats and the heading
    // all read as "use the normal distribution".
    return is_missing(df) ? -1 : static_cast<int>(std::lround(df));
}

// ---- header block -------------------------------------------------------------

void est_header_fetch() {
    g_result[1] = res_get_e_scalar("N");
    g_result[2] = res_get_e_scalar("ll");
    g_result[3] = res_get_e_scalar("df_m");
    g_result[5] = res_get_e_scalar("df_r");
    const double chi2 = res_get_e_scalar("chi2");
    // Slot 6 holds the model test whichever kind it is: e(F) stands in when e(chi2) is missing.
    g_result[6] = is_missing(chi2) ? res_get_e_scalar("F") : chi2;
    g_result[7] = res_get_e_scalar("r2_p");
}

int est_header_title(const MlContext* ctx, const char* title) {
    newline();
    // After a failed convergence the message takes the left half of the line, so a title that is
    // not empty moves to a line of its own above it.
    if (est_conv_failed(ctx->convergence)) {
        if (*title) {
            text(title);
            newline();
        }
        // Set directly because text() would switch back to the text style.
        g_out.style = STYLE_INPUT;
        out_text(padded("convergence not achieved", HEADER_LEFT).c_str());
    } else {
        text(padded(title, HEADER_LEFT));
    }
    text("Number of obs   = ");
    number("%10d", ctx->n_obs);
    return newline();
}

int est_header_stats(const MlContext* ctx) {
    std::string note;
    // The tolerance notes appear only when the user gave that tolerance; otherwise the note stays
    // empty and pads out to blanks, keeping the right-hand column in place.
    switch (ctx->convergence) {
    case EST_CONV_COEFS:
        if (ctx->tol_given) note = "(coefficient tolerance " + trimmed_num("%9.0g", ctx->tolerance) + ")";
        break;
    case EST_CONV_LL:
        if (ctx->ltol_given)
            note = "(log-likelihood tolerance " + trimmed_num("%9.0g", ctx->ltolerance) + ")";
        break;
    case EST_CONV_ITERATE: note = "(stopped after " + std::to_string(ctx->iterations) + " iterations)"; break;
    case EST_CONV_QUESTIONABLE: note = "(estimated coefficients questionable)"; break;
    default: break;
    }
    text(padded(note, HEADER_LEFT));
    const double chi2 = res_get_e_scalar("chi2");
    const double f = res_get_e_scalar("F");
    const double df_m = res_get_e_scalar("df_m");
    const long dfm = is_missing(df_m) ? 0 : std::lround(df_m);
    // A statistic that came from e(F) is an F statistic and is tested as one.
    const bool is_f = is_missing(chi2) && !is_missing(f);
    const double stat = is_f ? f : chi2;
    std::string label;
    double p;
    if (is_f) {
        const int df_r = est_table_df();
        label = "F(" + std::to_string(dfm) + "," + std::to_string(df_r) + ")";
        p = num_fprob(f, static_cast<double>(dfm), df_r);
    } else {
        char type[RES_PAIR_BUF];
        res_get_e_macro("chi2type", type, sizeof type);
        // Only the first four characters of the type are kept: "Wald" with 3 degrees of freedom
        // gives "Wald chi2(3)". A shorter type such as "LR" ends at its own terminator.
        type[4] = '\0';
        if (*type) label = std::string(type) + " ";
        label += "chi2(" + std::to_string(dfm) + ")";
        p = num_chiprob(chi2, static_cast<double>(dfm));
    }
    // 16 columns and "= " make 18, the width of the other right-hand labels, so the equals signs
    // line up.
    text(padded(label, 16) + "= ");
    number(std::fabs(stat) > CHI2_PLAIN_MAX && !is_missing(stat) ? "%10.0e" : "%10.2f", stat);
    newline();
    const char* prob_label = is_f ? "Prob > F        = " : "Prob > chi2     = ";
    const double r2 = res_get_e_scalar("r2_p");
    // Without a pseudo R2 the log likelihood shares its line with the probability; with one, the
    // probability gets a line first and the log likelihood moves down beside the R2.
    if (is_missing(r2)) {
        text("Log likelihood = ");
        number("%10.0g", ctx->ll);
        // The label (17 columns) and the number (10) have used 27, so 23 blanks reach column 50.
        blanks(HEADER_LEFT - 27);
        text(prob_label);
        number("%10.4f", p);
        newline();
    } else {
        blanks(HEADER_LEFT);
        text(prob_label);
        number("%10.4f", p);
        newline();
        text("Log likelihood = ");
        number("%10.0g", ctx->ll);
        blanks(HEADER_LEFT - 27);
        text("Pseudo R2       = ");
        number(std::fabs(r2) > R2_PLAIN_MAX ? "%10.0e" : "%10.4f", r2);
        newline();
    }
    return newline();
}

// ---- output primitives -------------------------------------------------------

int est_out_text(const char* s) { return text(s); }
int est_out_number(const char* fmt, double v) { return number(fmt, v); }
int est_out_blanks(int n) { return blanks(n); }
int est_out_newline() { return newline(); }
int est_out_rule(int n) {
    g_out.style = STYLE_TEXT;
    return out_repeat_char('-', n);
}

int est_out_count(long count, int width) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%*ld", width, count);
    // A number that fills the width gets a blank in front so that it does not touch what precedes
    // it: in width 5, 123 prints as "  123" but 12345 as " 12345", one column wider.
    if (n >= width && text[0] != ' ') return result((std::string(" ") + text).c_str());
    return result(text);
}

// ---- table -------------------------------------------------------------------

int est_table_begin_rule() {
    // Clears what an earlier table left behind; this has to come before the first est_table_label,
    // which would otherwise print the old label.
    s_pending.clear();
    s_pending_set = false;
    s_line_open = false;
    out_repeat_char('-', EST_TABLE_WIDTH);
    return newline();
}

// Labels run one call behind: each call prints the label stored before and keeps the new one,
// because the last label must share its line with the column titles. After "y1" and "y2", y1 has
// been printed and y2 waits for est_table_header.
int est_table_label(const char* label) {
    if (s_pending_set) {
        if (s_line_open) newline();
        std::string prefix, name;
        split_label(s_pending, &prefix, &name);
        depvar_cell(name, prefix, false);
        // The line is left open so that the next label or the heading can decide whether a VCE
        // title follows on it.
        s_line_open = true;
    }
    s_pending = label ? label : "";
    s_pending_set = true;
    return g_interp.break_flag;
}

int est_table_header(const char* title) { return est_table_header_df(est_table_df(), title); }

int est_table_header_df(int df, const char* title) {
    std::string prefix, name;
    split_label(s_pending, &prefix, &name);
    return est_table_header_cols(df, title, name.c_str(), prefix.c_str(), false, false);
}

// Prints up to two lines: the VCE title, on the line a label cell may have left open, and then the
// name with the column titles.
int est_table_header_cols(int df, const char* title, const char* name, const char* prefix,
                          bool no_bar, bool beta) {
    char vce[RES_PAIR_BUF];
    res_get_vcetype(vce);
    if (*vce) {
        // No label cell is on the line yet, so 9 blanks and the bar stand in for its 10 columns.
        if (!s_line_open) {
            blanks(9);
            text(no_bar ? " " : "|");
        }
        // Centres the title over the standard errors: "Robust", 6 characters, gets 18 - 3 = 15
        // blanks.
        blanks(18 - static_cast<int>(std::strlen(vce)) / 2);
        text(vce);
        newline();
    } else if (s_line_open) {
        newline();
    }
    s_line_open = false;
    const char tz = df < 0 ? 'z' : 't';
    depvar_cell(name, prefix, no_bar);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%11s", title);
    text(buf);
    text("   Std. Err.");
    blanks(7);
    text(std::string(1, tz));
    blanks(5);
    std::snprintf(buf, sizeof buf, "P>|%c|", tz);
    text(buf);
    // "Beta" takes the place of the interval heading and ends in the same column as a two-digit
    // level's: 23 + 4 = 7 + 20 = 27.
    if (beta) {
        blanks(23);
        text("Beta");
    } else {
        blanks(7);
        std::snprintf(buf, sizeof buf, "[%d%% Conf. Interval]", est_table_level());
        text(buf);
    }
    return newline();
}

int est_table_separator() {
    out_repeat_char('-', LABEL_RULE);
    text("+");
    out_repeat_char('-', REST_RULE);
    return newline();
}

int est_table_eq_header(const char* equation) {
    est_table_separator();
    // A null or empty equation name leaves just the separator.
    if (!equation || !*equation) return g_interp.break_flag;
    result(padded(equation, 9).c_str());
    text("|");
    return newline();
}

int est_table_body(bool eform, int n_ancillary, int eq_row) {
    // The two zeros are placeholders, since whole_row makes table_rows set the range itself. The
    // row of "_b" also selects the offset.
    return table_rows(eform, n_ancillary, est_table_df(), eq_row, 0, 0, eq_row, true);
}

int est_table_body_df(bool eform, int n_ancillary, int df, int eq_row) {
    // Here the offset is always that of equation 0, whatever row of "_b" is printed.
    return table_rows(eform, n_ancillary, df, eq_row, 0, 0, 0, true);
}

int est_table_body_range(bool eform, int eq_row, int start, int end, int offset_eq) {
    // A range has no ancillary part, and its offset equation is given apart from the row, for
    // equations that lie side by side in one row.
    return table_rows(eform, 0, est_table_df(), eq_row, start, end, offset_eq, false);
}

int est_table_offset_row(int eq) { return offset_row(eq); }

int est_table_end_rule() {
    out_repeat_char('-', EST_TABLE_WIDTH);
    return newline();
}

int est_cluster_footnote() {
    char var[RES_PAIR_BUF];
    res_get_clustvar(var);
    if (!*var) return 0;
    const std::string line = std::string("(standard errors adjusted for clustering on ") + var + ")";
    text(right(line, EST_TABLE_WIDTH));
    return newline();
}

// ---- row labels ----------------------------------------------------------------

int est_row_label_ops(const char* prefix, int width) {
    std::string t = prefix;
    // A row without operators among grouped ones shows "--", and a lone operator letter gets its
    // implied order: "L" becomes "L1".
    if (t.empty()) t = "--";
    else if (t.size() == 1 && std::strchr("LFDS", t[0])) t += "1";
    const int inner = width - 2;
    // Long operator text is cut into pieces of inner - 2 characters: width 10 gives pieces of 6,
    // each line again 10 columns wide. The width must be at least 5, or the pieces would be empty
    // and the loop would not end.
    while (static_cast<int>(t.size()) >= inner) {
        text(" " + t.substr(0, static_cast<size_t>(inner - 2)) + " " + " |");
        newline();
        t = t.substr(static_cast<size_t>(inner - 2));
    }
    return text(right(t, inner) + " |");
}

// With grouping, rows in sequence for the same equation and variable share one name line, and each
// row then shows only its operators. The row's last line is left open for the numbers.
int est_row_label(const MatStripe& names, int i, int width, bool grouped) {
    const MatName& n = names[static_cast<size_t>(i)];
    const int inner = width - 2;
    if (!grouped) {
        const std::string whole = n.ts[0] ? std::string(n.ts) + "." + n.name : std::string(n.name);
        return text(right(whole, inner) + " |");
    }
    // A neighbour outside the list counts as different, so the first and last rows need no special
    // case.
    auto same = [&](int j) {
        return j >= 0 && j < static_cast<int>(names.size()) &&
               std::strcmp(names[static_cast<size_t>(j)].eq, n.eq) == 0 &&
               std::strcmp(names[static_cast<size_t>(j)].name, n.name) == 0;
    };
    // The row above is checked first: a row in the middle of a group matches both neighbours and
    // must not repeat the name.
    if (same(i - 1)) return est_row_label_ops(n.ts, width);
    if (same(i + 1)) {
        text(padded(n.name, inner) + " |");
        newline();
        return est_row_label_ops(n.ts, width);
    }
    text(padded(n.name, inner) + " |");
    if (!n.ts[0]) return g_interp.break_flag;
    newline();
    return est_row_label_ops(n.ts, width);
}

int est_row_label_varlist(const int* vars, const VarElemOps* ops, int n, int i, int width) {
    // Row i's label depends on its neighbours' names and on whether any
    // element has operators: only those three names are made, so a table of
    // n rows costs n labels, not n times the list.
    auto ts_text = [&](int k) { return ops[k].ops > 0 ? ts_format_ops(&g_ts_ops[ops[k].ops - 1], false) : ""; };
    bool grouped = false;
    // Looks through the whole list, not just the neighbours, because one element with operators
    // switches every row to the grouped layout.
    for (int k = 0; k < n && !grouped; ++k) grouped = ts_text(k)[0] != 0;
    const int first = std::max(0, i - 1), last = std::min(n - 1, i + 1);
    MatStripe names(static_cast<size_t>(last - first + 1));
    for (int k = first; k <= last; ++k) {
        MatName& m = names[static_cast<size_t>(k - first)];
        // An element with operators is named after its base variable, which is what lets x and its
        // lags compare as one group.
        const int base = ops[k].ops ? ops[k].base : vars[k];
        if (base > 0) std::snprintf(m.name, sizeof m.name, "%s", var_name(base));
        std::snprintf(m.ts, sizeof m.ts, "%s", ts_text(k));
    }
    // The row's place in the short list is 0 when i is 0 and 1 otherwise.
    return est_row_label(names, i - first, width, grouped);
}
