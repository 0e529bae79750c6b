// Analysis of variance: the table of the model, its terms with their tests, the residual and the total.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "estimation/est_regress.h"
#include "estimation/est_table.h"
#include "stats/anova.h"
#include "stats/reg_post.h"

namespace {

// Prints the analysis of variance table from the stored regression results: fit figures, the model
// row, the terms, then residual and total. est_anova_table walks the terms in model order, takes
// their sums from est_anova_term_ss and prints them through est_anova_table_row under wrapped
// labels. Sequential sums are differences of running totals, so an AnovaSeqState must be passed
// through the terms from the first on, without gaps. A nonzero return code ends the table at once.
constexpr int LABEL_LINES = 4;

void text(const char* s) { out_styled(STYLE_TEXT, s); }
void num(const char* fmt, double v) { out_styled(STYLE_RESULT, out_format_num(fmt, v)); }

void bar_line() {
    // 25 blanks put the bar in the same column as the "+" of est_anova_rule.
    OutStyleGuard style(STYLE_TEXT);
    out_spaces(25);
    out_text("|\n");
}

}  // namespace

// For type 2 the running total through this term is the model's sum less what est_anova_after_ss
// returns, and the term's own share is its rise over seq. With r.mss 100, after 60 and seq->cum_ss
// 25, c is 40 and *ss is 15. Other types neither read nor change seq.
int est_anova_term_ss(AnovaContext* ctx, const RegressResults& r, int pos, double ms_res, AnovaSeqState* seq,
                      double* ss, double* f, int* df) {
    if (ctx->ss_type != 2) return est_anova_partial_ss(ctx, pos, ms_res, ss, f, df);
    double after = 0;
    int after_df = 0;
    if (int rc = est_anova_after_ss(ctx, pos, &after, &after_df)) return rc;
    const double c = r.mss - after;
    const int d = r.df_m - after_df;
    *ss = c - seq->cum_ss;
    *df = d - seq->cum_df;
    seq->cum_ss = c;
    seq->cum_df = d;
    *f = *df > 0 && ms_res > 0 ? (*ss / *df) / ms_res : MISSING;
    return 0;
}

std::vector<std::string> est_anova_term_label(AnovaContext* ctx, int pos, int width) {
    HeapObject* vn = est_anova_names();
    const AnovaTermRef t{ctx, pos};
    std::vector<std::string> lines(1);
    const int n = t.nvars();
    for (int i = 0; i < n; ++i) {
        const std::string name = est_anova_slot_name(vn, t.slot(i));
        const int extra = i + 1 < n ? 1 : 0;
        // A following operator counts towards the width. At width 24, a line of 12 characters, a
        // name of 11 and an operator make 24, so the name starts a new line. A name too long for a
        // line still goes whole onto an empty one.
        if (!lines.back().empty() &&
            static_cast<int>(lines.back().size() + name.size()) + extra >= width) {
            // Names that would need a fifth line are dropped; the label then ends with the
            // operator before them.
            if (static_cast<int>(lines.size()) == LABEL_LINES) break;
            lines.emplace_back();
        }
        lines.back() += name;
        if (extra) lines.back() += t.op(i) == ANOVA_OP_BAR ? '|' : '*';
    }
    return lines;
}

// w is the number of dashes left of the "+", at most 25; the blanks before them keep the "+" in
// column 26.
void est_anova_rule(int w) {
    OutStyleGuard style(STYLE_TEXT);
    out_spaces(25 - w);
    out_repeat_char('-', w);
    out_text("+");
    out_repeat_char('-', 52);
    out_newline();
}

// The last label line is left open, so the figures of the row follow it. False means nothing was
// printed, and the caller must print an empty cell itself.
bool est_anova_label_cell(const std::vector<std::string>& label) {
    bool first = true;
    for (const std::string& l : label) {
        if (l.empty()) continue;
        if (!first) out_newline();
        first = false;
        out_styled_printf(STYLE_TEXT, "%24s | ", l.c_str());
    }
    return !first;
}

int est_anova_table_row(const std::vector<std::string>& label, double ss, double f, int df, int df_den) {
    if (!est_anova_label_cell(label)) out_styled_printf(STYLE_TEXT, "%24s | ", "");
    num("%11.2g", df == 0 ? 0 : ss);
    est_out_count(df, 6);
    if (df != 0) {
        out_styled(STYLE_RESULT, " ");
        num("%11.2g", ss / df);
        out_spaces(3);
        // df_den is read only when an F is printed, which is why rows passing MISSING for f can
        // pass 0 for it.
        if (!is_missing(f) && f < 99999999) {
            num("%8.2f", f);
            out_spaces(4);
            num("%7.4f", num_fprob(f, df, df_den));
        }
    }
    out_newline();
    return sys_poll_step();
}

int est_anova_table(AnovaContext* ctx) {
    RegressResults r;
    if (!est_regress_read(&r)) return err_report(ERR_NO_ESTIMATES);
    // Without residual degrees of freedom this is 0, which est_anova_term_ss turns into a missing
    // F for sequential sums.
    const double ms_res = r.df_r != 0 ? r.rss / r.df_r : 0;

    int longest = 10;
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p))
        for (const std::string& l : est_anova_term_label(ctx, p, 24))
            longest = std::max(longest, static_cast<int>(l.size()));
    const int w = 1 + longest;

    double n = reg_count(r);
    // Clamped first, since converting a double outside the integer's range is undefined.
    n = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : n;
    out_newline();
    text("                           Number of obs =");
    out_styled_printf(STYLE_RESULT, "%8ld", static_cast<long>(n));
    text("     R-squared     =");
    if (!is_missing(r.r2)) num("%8.4f", r.r2);
    out_newline();
    text("                           Root MSE      =");
    num("%8.2g", r.mse < 0 || is_missing(r.mse) ? MISSING : num_sqrt_m(r.mse));
    text("     Adj R-squared =");
    if (!is_missing(r.r2_a)) num("%8.4f", r.r2_a);
    out_newline();
    out_newline();
    text("                  Source |");
    text(ctx->ss_type == 2 ? "    Seq. SS     " : "  Partial SS    ");
    text("df       MS           F     Prob > F\n");
    est_anova_rule(w);

    if (int rc = est_anova_table_row({"Model"}, r.mss, r.f, r.df_m, r.df_r)) return rc;
    bar_line();

    AnovaSeqState seq;
    // Sequential sums of an error term are its own row's; they are kept by
    // ordinal as the rows go, and computed ahead when needed first.
    std::vector<double> own_ss(static_cast<size_t>(ctx->nterms), MISSING);
    std::vector<int> own_df(static_cast<size_t>(ctx->nterms), 0);
    std::vector<bool> known(static_cast<size_t>(ctx->nterms), false);
    // A second running state, so that looking ahead for an error term does not disturb seq, which
    // the rows below advance.
    AnovaSeqState ahead;
    int ahead_next = 0;   // the ordinal up to which `ahead` has run
    auto own = [&](int ord, double* ss, int* df) -> int {
        if (!known[ord]) {
            if (ctx->ss_type != 2) {
                double f;
                if (int rc = est_anova_partial_ss(ctx, est_anova_term_at(ctx, ord), ms_res, &own_ss[ord], &f,
                                                  &own_df[ord]))
                    return rc;
            } else {
                // A sequential sum needs the totals before it, so the run goes through every
                // ordinal up to ord. It resumes at ahead_next, and later requests do not repeat
                // terms already run.
                for (; ahead_next <= ord; ++ahead_next) {
                    double f;
                    if (int rc = est_anova_term_ss(ctx, r, est_anova_term_at(ctx, ahead_next), ms_res, &ahead,
                                         &own_ss[ahead_next], &f, &own_df[ahead_next]))
                        return rc;
                    known[ahead_next] = true;
                }
            }
            known[ord] = true;
        }
        *ss = own_ss[ord];
        *df = own_df[ord];
        return 0;
    };

    bool next_is_error = false;
    int ord = 0;
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p), ++ord) {
        const AnovaTermRef t{ctx, p};
        const std::vector<std::string> label = est_anova_term_label(ctx, p, 24);
        double ss, f;
        int df;
        // Called for error terms too: skipping one would add its sum to the next term's.
        if (int rc = est_anova_term_ss(ctx, r, p, ms_res, &seq, &ss, &f, &df)) return rc;
        if (!known[ord]) {
            own_ss[ord] = ss;
            own_df[ord] = df;
            known[ord] = true;
        }
        const int link = t.error_link();
        // A term that serves only as an error gets no F, and the rule below it closes the group of
        // terms tested against it.
        if (link == ANOVA_LINK_ERROR_ONLY) {
            if (int rc = est_anova_table_row(label, ss, MISSING, df, 0)) return rc;
            est_anova_rule(w);
            next_is_error = false;
            continue;
        }
        // The term before was tested against this one, so it is first shown as that error, without
        // F. It then gets a second row below with its own test.
        if (next_is_error) {
            if (int rc = est_anova_table_row(label, ss, MISSING, df, 0)) return rc;
            est_anova_rule(w);
        }
        if (link == ANOVA_LINK_RESIDUAL) {
            if (int rc = est_anova_table_row(label, ss, f, df, r.df_r)) return rc;
            next_is_error = false;
            continue;
        }
        double ss_e;
        int df_e;
        if (int rc = own(link, &ss_e, &df_e)) return rc;
        // F against the error term's mean square: ss 30 on 2 and ss_e 20 on 5 give 15 / 4 = 3.75.
        // Zero divisors and missing sums give a missing F.
        const double fe =
            df == 0 || df_e == 0 || ss_e == 0 || is_missing(ss) || is_missing(ss_e) ? MISSING : (ss / df) / (ss_e / df_e);
        if (int rc = est_anova_table_row(label, ss, fe, df, df_e)) return rc;
        // Only an error term standing directly after its tested term is shown as the error row;
        // one further away is used for F alone.
        next_is_error = link == ord + 1;
    }
    bar_line();
    if (int rc = est_anova_table_row({"Residual"}, r.rss, MISSING, r.df_r, 0)) return rc;
    est_anova_rule(w);
    if (int rc = est_anova_table_row({"Total"}, r.tss, MISSING, r.n_less_cons, 0)) return rc;
    if (mem_obj_find("repeated", OBJ_EST, nullptr)) return est_anova_repeated_output(ctx, w);
    return 0;
}
