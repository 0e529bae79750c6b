// One-way analysis of variance: the table, Bartlett's test and the multiple comparisons of cell means.
#include "stats/oneway.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/label_format.h"
#include "data/numeric.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/results.h"
#include "matrix/num_finite.h"
#include "stats/tab_tally.h"

namespace {

// Message-table entries of the analysis-of-variance output.
enum : int {
    MSG_ANOVA_TITLE = 23, MSG_BETWEEN = 24, MSG_WITHIN = 25, MSG_BARTLETT = 27,
    MSG_BARTLETT_NOTE = 28, MSG_SINGLE = 29, MSG_MULTIPLE = 30, MSG_CELLS_NOT_USED = 31,
    // 33 is the base of three consecutive titles: CompareTable::print adds method - 1 to it, so
    // entries 33, 34 and 35 must stay in method order.
    MSG_COMPARISON_OF = 32, MSG_BONFERRONI = 33, MSG_ROW_MEAN = 36, MSG_COL_MEAN = 37
};
// Comparison tables span 78 columns and show 6 columns of means a panel.
constexpr int TITLE_SPAN = 78;
constexpr int COMPARE_PANEL = 6;

// Zero degrees of freedom give missing instead of a division by zero: a single cell has k - 1 = 0,
// and one observation per cell has N - k = 0.
double ms(double ss, double df) { return df == 0 ? MISSING : ss / df; }

// A message-table text without its line end.
std::string msg(int n) {
    std::string s = out_msg_text(n);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Leaves the line open, so that print_table can append F and its p-value to the between-groups row
// before ending it.
int row(double ss, double df, double m) {
    out_spaces(5);
    OutStyleGuard result(STYLE_RESULT);
    out_print_num("%11.2g", ss);
    out_printf("%7ld", static_cast<long>(df));
    out_spaces(2);
    return out_print_num("%11.2g", m);
}

int rule() {
    out_repeat_char('-', 72);
    return out_newline();
}

// An odd space falls on the right: a text of 61 characters gets (78 - 61) / 2 = 8 spaces before
// it.
int center(const std::string& text) {
    const int len = static_cast<int>(text.size());
    out_spaces((TITLE_SPAN - len) / 2);
    out_text(text.c_str());
    return out_newline();
}

// Each result goes out twice, under its r() name and in its numbered slot. The two must be kept in
// step.
void post(const char* name, int slot, double value) {
    res_post_r_scalar(name, value);
    g_result[slot] = value;
}

// Filled once by oneway_anova, then only read: print_table takes nearly all of it, while the
// comparisons need just ms_r and df_r.
struct Anova {
    double mss, df_m, df_r, ms_m, ms_r, ms_t, f, p;
    OnewayBartlett bart;
    double p_bart;
};

int print_table(const OnewayRequest& q, const Anova& a) {
    OutStyleGuard text(STYLE_TEXT);
    out_newline();
    out_spaces(24);
    out_text(msg(MSG_ANOVA_TITLE).c_str());
    out_newline();
    out_text("    Source              SS         df      MS            F     Prob > F");
    out_newline();
    rule();
    out_text(msg(MSG_BETWEEN).c_str());
    row(a.mss, a.df_m, a.ms_m);
    // F is missing when a mean square is missing or the within-cell one is 0; the row then ends
    // after its MS column.
    if (!is_missing(a.f)) {
        out_spaces(2);
        OutStyleGuard result(STYLE_RESULT);
        out_print_num("%8.2f", a.f);
        out_spaces(4);
        out_print_num("%7.4f", a.p);
    }
    out_newline();
    out_text(msg(MSG_WITHIN).c_str());
    row(q.rss, a.df_r, a.ms_r);
    out_newline();
    rule();
    out_text("    Total     ");
    row(q.tss, q.n_total - 1, a.ms_t);
    if (out_newline()) return 1;
    // With fewer than two usable cells there is no test, and the note on cells left out is skipped
    // along with it.
    if (a.bart.df <= 0) return g_interp.break_flag;
    out_newline();
    out_text(msg(MSG_BARTLETT).c_str());
    out_text("chi2(");
    out_styled_printf(STYLE_RESULT, "%d", a.bart.df);
    out_text(") = ");
    {
        // The inner scope ends the result style here, so the text that follows prints in the text
        // style again.
        OutStyleGuard result(STYLE_RESULT);
        out_print_num("%8.4f", a.bart.chi2);
    }
    out_text("  Prob>chi2 = ");
    {
        OutStyleGuard result(STYLE_RESULT);
        out_print_num("%5.3f", a.p_bart);
    }
    if (out_newline()) return 1;
    if (a.bart.single == 0 && a.bart.zero_var == 0) return g_interp.break_flag;
    out_newline();
    OutStyleGuard error(STYLE_ERROR);
    out_text("Note: ");
    out_text(out_msg_text(MSG_BARTLETT_NOTE));
    if (a.bart.single > 0) {
        out_spaces(6);
        out_printf(out_msg_text(MSG_CELLS_NOT_USED), a.bart.single, msg(MSG_SINGLE).c_str());
    }
    if (a.bart.zero_var > 0) {
        out_spaces(6);
        out_printf(out_msg_text(MSG_CELLS_NOT_USED), a.bart.zero_var, msg(MSG_MULTIPLE).c_str());
    }
    return g_interp.break_flag;
}

// The centred title of a comparison table, split over lines when it does
// not fit in 78 columns.
void compare_title(int response, int group) {
    // The comparisons with the span are strict, so a joined line holds at most 77 characters. The
    // halves are judged separately: a response title of up to 63 characters stays beside
    // "Comparison of", and a group title of up to 74 stays beside "by".
    const std::string resp = tab_var_title(response), grp = tab_var_title(group);
    const std::string of = "Comparison of";
    const std::string whole = of + " " + resp + " by " + grp;
    if (static_cast<int>(whole.size()) < TITLE_SPAN) {
        center(whole);
        return;
    }
    if (static_cast<int>(of.size() + 1 + resp.size()) < TITLE_SPAN) {
        center(of + " " + resp);
    } else {
        center(of);
        center(resp);
    }
    if (static_cast<int>(3 + grp.size()) < TITLE_SPAN) {
        center("by " + grp);
    } else {
        center("by");
        center(grp);
    }
}

// Prints the lower triangle of pairwise comparisons, so each pair appears once. Columns are cells
// 0 to k - 2, cut into panels, and rows are the later cells. It keeps references to the request
// and the Anova, which must outlive it.
class CompareTable {
public:
    CompareTable(const OnewayRequest& q, const Anova& a, int method) : q_(q), a_(a), method_(method) {
        out_format_combine("%8.0g", var_format(q.response), diff_fmt_);
        group_str_ = var_type_is_string(var_type(q.group));
        if (!group_str_) out_format_combine_date("%8.0g", var_format(q.group), cell_fmt_);
        set_ = tab_label_set(q.group, q.label);
    }

    int print() {
        OutStyleGuard text(STYLE_TEXT);
        out_newline();
        compare_title(q_.response, q_.group);
        center(msg(MSG_BONFERRONI + method_ - 1));
        const int ncols = q_.k - 1;
        // With k = 8 there are 7 columns, giving panels 0-5 and 6; wrap puts them all in one. The
        // lower bound of 1 keeps the loop's step positive when k is 1.
        const int per = q_.wrap ? std::max(ncols, 1) : COMPARE_PANEL;
        for (int c0 = 0; c0 < ncols; c0 += per) {
            if (c0 > 0) out_newline();
            if (panel(c0, std::min(c0 + per, ncols))) return 1;
        }
        return g_interp.break_flag;
    }

private:
    // A cell carries no group value of its own, so its heading is read from the data at the cell's
    // first observation.
    void cell_value(int c) {
        if (group_str_)
            tab_print_str_cell(q_.group, q_.cells[c].first_obs, 8);
        else
            out_print_labeled_width(cell_fmt_, set_, dat_get_num(q_.group, q_.cells[c].first_obs), 8);
    }

    int panel(int c0, int c1) {
        out_text(msg(MSG_ROW_MEAN).c_str());
        out_char('|');
        out_newline();
        out_text(msg(MSG_COL_MEAN).c_str());
        out_char('|');
        for (int c = c0; c < c1; ++c) {
            out_spaces(3);
            cell_value(c);
        }
        out_newline();
        out_repeat_char('-', 9);
        out_char('|');
        out_repeat_char('-', 11 * (c1 - c0));
        if (out_newline()) return 1;
        // Rows start just after the panel's first column, since earlier cells have no pair left in
        // it. A panel starting at column 6 with k = 8 prints row 7 alone.
        for (int r = c0 + 1; r < q_.k; ++r) {
            cell_value(r);
            out_text(" |");
            // Stops short of the diagonal: row 2 of the first panel shows columns 0 and 1 only.
            const int last = std::min(c1, r);
            for (int c = c0; c < last; ++c) {
                out_spaces(3);
                OutStyleGuard result(STYLE_RESULT);
                out_print_num(diff_fmt_, q_.cells[r].mean_less(q_.cells[c]));
            }
            out_newline();
            out_spaces(9);
            out_char('|');
            for (int c = c0; c < last; ++c) {
                // The second line of each row holds the p-values, under the differences they
                // belong to. The same rest-corrected difference is used in both.
                const double p = oneway_adjusted_p(method_, q_.k, q_.cells[r].mean_less(q_.cells[c]),
                                                   q_.cells[c].n, q_.cells[r].n, a_.ms_r, a_.df_r);
                out_spaces(2);
                OutStyleGuard result(STYLE_RESULT);
                // Eight spaces and the dot fill the same 9 columns as a printed p-value.
                if (is_missing(p)) {
                    out_spaces(8);
                    out_char('.');
                } else {
                    out_print_num("%9.3f", p);
                }
            }
            if (out_newline()) return 1;
            if (r < q_.k - 1) {
                out_spaces(9);
                out_char('|');
                if (out_newline()) return 1;
            }
        }
        return 0;
    }

    const OnewayRequest& q_;
    const Anova& a_;
    int method_;
    bool group_str_ = false;
    HeapObject* set_ = nullptr;
    char diff_fmt_[FORMAT_TEXT_MAX + 1] = {};
    char cell_fmt_[FORMAT_TEXT_MAX + 1] = {};
};

}  // namespace

OnewayBartlett oneway_bartlett(const OnewayCell* cells, int k) {
    OnewayBartlett b{MISSING, 0, 0, 0};
    int kk = 0;
    double n = 0, pooled = 0, inv = 0, logs = 0;
    for (int i = 0; i < k; ++i) {
        const double ni = cells[i].n;
        // An empty cell is counted here too. Skipping these cells keeps ni - 1 from being a zero
        // divisor below.
        if (ni < 2) {
            ++b.single;
            continue;
        }
        const double s2 = cells[i].ss / (ni - 1);
        // Written as a negation so that a NaN variance is left out as well; the logarithm below
        // needs a positive one.
        if (!(s2 > 0)) {
            ++b.zero_var;
            continue;
        }
        ++kk;
        n += ni;
        pooled += (ni - 1) * s2;
        inv += 1 / (ni - 1);
        logs += (ni - 1) * std::log(s2);
    }
    // chi2 stays missing and df 0, but the counts of skipped cells are still returned.
    if (kk < 2 || n <= kk) return b;
    // Two cells of 3 observations with ss 2 and 8 have variances 1 and 4. The pooled variance is
    // 10 / 4 = 2.5, the correction cb is 1 + (1 - 0.25) / 3 = 1.25, and chi2 is (4 ln 2.5 - 2 ln
    // 4) / 1.25, about 0.714 on 1 degree of freedom.
    const double sp2 = pooled / (n - kk);
    const double cb = 1 + (inv - 1 / (n - kk)) / (3.0 * (kk - 1));
    b.chi2 = ((n - kk) * std::log(sp2) - logs) / cb;
    b.df = kk - 1;
    return b;
}

double oneway_adjusted_p(int method, int k, double diff, double n1, double n2, double ms_r, double df_r) {
    // A zero within-cell mean square would make the standard error 0, so no p-value is formed.
    if (is_missing(ms_r) || ms_r <= 0 || df_r <= 0 || n1 <= 0 || n2 <= 0) return MISSING;
    const double t = std::fabs(diff) / std::sqrt(ms_r * (1 / n1 + 1 / n2));
    double p;
    if (method == 2) {
        p = num_fprob(t * t / (k - 1), k - 1, df_r);
    } else {
        const double two = num_tprob(t, df_r);
        if (is_missing(two)) return MISSING;
        // The number of pairs among k cells: k = 4 gives 6. A two-sided P of 0.01 then becomes
        // 0.06 under method 1 and about 0.0585 under method 3.
        const double m = k * (k - 1) / 2.0;
        // 1 - (1 - P)^M, computed without losing a small P.
        p = method == 1 ? m * two : -std::expm1(m * std::log1p(-two));
    }
    if (is_missing(p)) return MISSING;
    // The cap matters for method 1, whose product can pass 1: 6 times 0.3 is 1.8.
    return std::min(p, 1.0);
}

int oneway_anova(const OnewayRequest& q) {
    const double sums[2] = {q.tss, q.rss};
    // A nonzero code returns before any result is posted or printed.
    if (int rc = num_require_finite(sums, 1, 2, 2)) return rc;
    Anova a{};
    a.mss = q.tss - q.rss;
    a.df_m = q.k - 1;
    a.df_r = q.n_total - q.k;
    a.ms_m = ms(a.mss, a.df_m);
    a.ms_r = ms(q.rss, a.df_r);
    a.ms_t = ms(q.tss, q.n_total - 1);
    a.f = is_missing(a.ms_m) || is_missing(a.ms_r) || a.ms_r == 0 ? MISSING : a.ms_m / a.ms_r;
    a.p = is_missing(a.f) ? MISSING : num_fprob(a.f, a.df_m, a.df_r);
    a.bart = oneway_bartlett(q.cells, q.k);
    a.p_bart = a.bart.df > 0 ? num_chiprob(a.bart.chi2, a.bart.df) : MISSING;

    // Posting comes before printing, so the results are already in place if output is broken off.
    post("N", 1, q.n_total);
    post("mss", 2, a.mss);
    post("df_m", 3, a.df_m);
    post("rss", 4, q.rss);
    post("df_r", 5, a.df_r);
    post("F", 6, a.f);
    post("chi2bart", 10, a.bart.chi2);
    post("df_bart", 11, a.bart.df);

    if (q.anova && print_table(q, a)) return 1;
    // The order here fixes the method numbers: index + 1 selects both the title and the formula in
    // oneway_adjusted_p.
    const bool methods[3] = {q.bonferroni, q.scheffe, q.sidak};
    for (int m = 0; m < 3; ++m)
        if (methods[m] && CompareTable(q, a, m + 1).print()) return 1;
    return g_interp.break_flag;
}
