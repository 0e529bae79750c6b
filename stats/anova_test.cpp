// Tests of terms after analysis of variance: the term syntax of test, the F test of terms, the symbolic form and the coefficient labels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "estimation/est_regress.h"
#include "estimation/est_test.h"
#include "matrix/mat_store.h"
#include "stats/anova.h"

namespace {

// Carries out test after analysis of variance. est_test_anova has the command parsed into an
// AnovaTestRequest and then shows the symbolic form, runs the general Wald test when no terms are
// named, or prints and posts the F test of the named terms. Named terms pass through read_set,
// which turns names into variable slots, and check_set, which replaces them by the model's own
// terms, before any hypothesis is built from them. Parsing moves the shared tokenizer back and
// forth, so its saved states must be put back in the order shown.
constexpr int MAX_SET_NAMES = 800;

int syntax() { return err_report(ERR_SYNTAX); }
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool ends_list(const char* t) { return tok_is_reserved(t) || is(t, "/"); }

// A name among the model variables: exact, else the one it abbreviates.
int find_slot(AnovaContext* ctx, HeapObject* vn, const std::string& name, int* slot) {
    // An exact match returns at once, even after abbreviations were counted, so with variables ab
    // and a the name a is not ambiguous. Otherwise exactly one variable must begin with the name;
    // several and none give different errors.
    int found = -1, count = 0;
    for (int s = 0; s < ctx->nvars; ++s) {
        const std::string n = est_anova_slot_name(vn, s);
        if (n == name) {
            *slot = s;
            return 0;
        }
        if (n.compare(0, name.size(), name) == 0) {
            found = s;
            ++count;
        }
    }
    if (count == 1) {
        *slot = found;
        return 0;
    }
    return err_name(count > 1 ? 4 : 5, name.c_str());
}

// Terms at the tokenizer up to "/", a reserved word or the end.
int read_set(AnovaContext* ctx, HeapObject* vn, AnovaTermSet* set) {
    // Each round reads one term: names joined by "*" or "|". A name without an operator before it
    // starts the next term, so "a*b c" gives a*b and c.
    for (;;) {
        const std::string t = tok_next(TOK_STD);
        if (ends_list(t.c_str())) {
            tok_unget();
            break;
        }
        if (t == "*" || t == "|") return syntax();
        std::vector<int> slots, ops;
        std::string name = t;
        for (;;) {
            int s = 0;
            if (int rc = find_slot(ctx, vn, name, &s)) return rc;
            slots.push_back(s);
            // Taken as the term's last name until an operator is seen after it, which then
            // replaces this mark.
            ops.push_back(ANOVA_OP_LAST);
            // The limit covers the names of the whole set, those of earlier terms included.
            if (static_cast<int>(set->slots.size() + slots.size()) > MAX_SET_NAMES) return err_report(ERR_TOO_MANY_VARS_VALUES);
            const std::string op = tok_next(TOK_STD);
            if (op != "*" && op != "|") {
                // The token belongs to the next term or ends the list, so the outer loop has to
                // see it again.
                tok_unget();
                break;
            }
            ops.back() = op == "*" ? ANOVA_OP_STAR : ANOVA_OP_BAR;
            name = tok_next(TOK_STD);
            // An operator must be followed by a name.
            if (ends_list(name.c_str()) || name == "*" || name == "|") return syntax();
        }
        set->add(slots, ops);
    }
    set->normalise();
    return 0;
}

// Every term of the set must be a model term; it takes the model's order.
int check_set(AnovaContext* ctx, AnovaTermSet* set) {
    AnovaTermSet out;
    int begin = 0;
    for (int i = 0; i < set->count(); ++i) {
        // The slots of term i lie between the end of the term before and ends[i], which is
        // exclusive.
        std::vector<int> want(set->sorted.begin() + begin, set->sorted.begin() + set->ends[i]);
        begin = set->ends[i];
        int found = -1;
        for (int p = est_anova_term_next(ctx, -1); p >= 0 && found < 0; p = est_anova_term_next(ctx, p)) {
            const AnovaTermRef t{ctx, p};
            std::vector<int> s;
            for (int k = 0; k < t.nvars(); ++k) s.push_back(t.slot(k));
            std::sort(s.begin(), s.end());
            // Both sides are sorted and operators are not compared, so b*a or a|b finds the
            // model's a*b. The copy below then takes the slot order and operators of the model,
            // which is what the label shows.
            if (s == want) found = p;
        }
        if (found < 0) return err_report(ERR_TERM_NOT_IN_MODEL);
        const AnovaTermRef t{ctx, found};
        std::vector<int> s, o;
        for (int k = 0; k < t.nvars(); ++k) {
            s.push_back(t.slot(k));
            o.push_back(t.op(k));
        }
        out.add(s, o);
    }
    out.normalise();
    *set = out;
    return 0;
}

// The label of a set in at most four lines.
std::vector<std::string> set_label(const AnovaTermSet& set, HeapObject* vn) {
    std::vector<std::string> lines(1);
    bool etc = false;
    int begin = 0;
    for (int i = 0; i < set.count() && !etc; ++i) {
        for (int k = begin; k < set.ends[i] && !etc; ++k) {
            const std::string name = est_anova_slot_name(vn, set.slots[k]);
            const bool op = k + 1 < set.ends[i];
            std::string& line = lines.back();
            // A line holds at most 24 characters, an operator after the name included: "a*b " and
            // a name of 21 would make 25 and break. The blank between terms is removed from the
            // end of a broken line.
            if (!line.empty() && static_cast<int>(line.size() + name.size()) + (op ? 1 : 0) >= 25) {
                if (line.back() == ' ') line.pop_back();
                // With four lines in use, the last one gives way to "etc." and both loops stop.
                if (lines.size() == 4) {
                    lines.back() = "etc.";
                    etc = true;
                    break;
                }
                // Adding a line can move the strings, so the reference line must not be used after
                // this; the code below goes through lines.back().
                lines.emplace_back();
            }
            lines.back() += name;
            if (op) lines.back() += set.ops[k] == ANOVA_OP_BAR ? '|' : '*';
        }
        if (!etc && i + 1 < set.count()) lines.back() += ' ';
        begin = set.ends[i];
    }
    return lines;
}

// The set is tested as one joint hypothesis: its rows are gathered in h and est_anova_wald_ss
// gives a single sum of squares, F and df for them.
int set_ss(AnovaContext* ctx, const AnovaTermSet& set, double mse, double* ss, double* f, int* df) {
    std::vector<double> h;
    int rows = 0;
    if (int rc = est_anova_term_hyp(ctx, set, &h, &rows)) return rc;
    return est_anova_wald_ss(h, rows, mse, ss, f, df);
}

// A coefficient of the symbolic display: "" for 1, an integer, "1/n", or
// its value by %8.0g.
std::string symbolic_factor(double a) {
    // The caller passes magnitudes, so only the upper bound is checked; it also keeps the
    // conversion to long in range.
    auto near_int = [](double x, long* n) {
        if (x >= 32000) return false;
        const double r = std::floor(x + 0.5);
        if (std::fabs(x - r) >= 1e-5) return false;
        *n = static_cast<long>(r);
        return true;
    };
    long n = 0;
    if (near_int(a, &n)) return n == 1 ? std::string() : std::to_string(n);
    // 0.5 is no integer but its inverse is 2, giving "1/2"; 0.75 fails both tests and is
    // formatted. The check on n stops a large value such as 200000, whose inverse rounds to 0,
    // from being shown as "1/0".
    if (near_int(1 / a, &n) && n != 0) return "1/" + std::to_string(n);
    const char* s = out_format_num("%8.0g", a);
    while (*s == ' ') ++s;
    return s;
}

// Shows for each coefficient its column of the hypothesis matrix as a combination of the rows r1,
// r2 and so on. The matrix is built from the named terms or, without terms, copied from the stored
// L; h holds it row by row, k values to a row.
int symbolic(AnovaContext* ctx, const AnovaTestRequest& req) {
    MatTypeGuard est_type(OBJ_EST);
    MatHandle lh;
    mat_find("L", &lh);
    const int k = lh.obj ? lh.cols : 0;
    std::vector<double> h;
    int rows = 0;
    int rc = 0;
    if (!req.no_terms) {
        rc = est_anova_term_hyp(ctx, req.test, &h, &rows);
    } else if (lh.obj) {
        rows = lh.rows;
        h.assign(static_cast<size_t>(rows) * k, 0.0);
        mat_read_all(&lh, h.data());
    }
    // Both branches above look up or read under the estimation type, so it is given back only
    // here, and before the error return.
    est_type.restore();
    if (rc) return rc;
    if (rows >= mat_matsize() || k >= mat_matsize()) return err_report(ERR_MATSIZE);
    HeapObject* vn = est_anova_names();
    OutStyleGuard style(STYLE_TEXT);
    for (int j = 0; j < k; ++j) {
        std::string lines[3];
        est_anova_col_label(ctx, j, vn, lines);
        std::string shown;
        for (int l = 0; l < 3; ++l) {
            if (l > 0 && lines[l].empty()) continue;
            if (l > 0) out_newline();
            out_text(lines[l].c_str());
            shown = lines[l];
        }
        // Expressions start after 14 columns. A last label line of 14 or more characters leaves no
        // room, so the expression goes on a line of its own.
        if (shown.size() < 14) {
            out_spaces(14 - static_cast<int>(shown.size()));
        } else {
            out_newline();
            out_spaces(14);
        }
        std::string expr;
        int i = 0;
        bool any = false;
        while (i < rows) {
            const double v = h[static_cast<size_t>(i) * k + j];
            if (std::fabs(v) < 1e-5) {
                ++i;
                continue;
            }
            const double mag = std::fabs(v);
            int e = i + 1;
            // Neighbouring rows of equal magnitude share one factor. A column of 0.5, -0.5, 1
            // gives "1/2(r1-r2) + r3".
            while (e < rows && std::fabs(h[static_cast<size_t>(e) * k + j]) >= 1e-5 &&
                   std::fabs(std::fabs(h[static_cast<size_t>(e) * k + j]) - mag) < 1e-5)
                ++e;
            const bool neg = v < 0;
            if (any) expr += neg ? " - " : " + ";
            else if (neg) expr += "-";
            expr += symbolic_factor(mag);
            if (e - i > 1) expr += "(";
            for (int x = i; x < e; ++x) {
                // Signs inside the brackets are relative to the run's first row, whose sign stands
                // before the factor: -0.5, 0.5 gives "-1/2(r1-r2)".
                const bool xneg = (h[static_cast<size_t>(x) * k + j] < 0) != neg;
                if (x > i) expr += xneg ? "-" : "+";
                expr += "r" + std::to_string(x + 1);
            }
            if (e - i > 1) expr += ")";
            any = true;
            i = e;
        }
        out_text(any ? expr.c_str() : "0");
        out_newline();
        if (g_interp.break_flag) return 1;
    }
    return 0;
}

}  // namespace

int est_anova_test_parse(AnovaContext* ctx, AnovaTestRequest* req) {
    if (!est_anova_load(ctx)) return err_report(ERR_NO_ESTIMATES);
    HeapObject* vn = est_anova_names();
    if (!vn) return err_report(ERR_NO_ESTIMATES);
    // The options come after the terms but decide how these are read, so the line is gone through
    // more than once from this saved state.
    const Tokenizer start = g_tok;
    for (;;)
        if (tok_is_reserved(tok_next(TOK_STD))) break;
    // Steps back to the start of the reserved token, so that syn_parse_std reads it itself and
    // parses only what follows the terms.
    g_tok.cursor = g_tok.token_start;
    g_tok.pushed_back = 0;
    g_accept.varlist = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    req->symbolic = syn_opt_present("symbolic", 1, 0) == 1;
    char error_text[100] = {};
    // Below version 600 the error terms come from the option error(); from 600 on they follow a
    // "/" among the terms.
    if (g_set.version < 600) syn_opt_text("error", 1, error_text, 99, 99);
    if (int rc = syn_opts_check()) return rc;

    // The state with the options consumed; successful returns put it back, so the caller goes on
    // behind the whole command.
    const Tokenizer after = g_tok;
    g_tok = start;
    bool slash = false;
    // Only looks ahead for a "/", as an error list has to be known before the checks below; the
    // terms are read later.
    if (g_set.version >= 600) {
        for (;;) {
            const char* t = tok_next(TOK_STD);
            if (is(t, "/")) slash = true;
            if (tok_is_reserved(t) || is(t, "/")) break;
        }
    }
    const bool error_list = slash || error_text[0];
    if (req->symbolic && error_list) return syntax();
    g_tok = start;
    // Nothing before the first reserved token means no terms, and an error list without terms to
    // test is a syntax error.
    if (tok_is_reserved(tok_next(TOK_STD))) {
        req->no_terms = true;
        g_tok = after;
        return error_list ? syntax() : 0;
    }
    g_tok = start;
    if (int rc = read_set(ctx, vn, &req->test)) return rc;
    if (int rc = check_set(ctx, &req->test)) return rc;
    if (error_list) {
        if (slash) {
            // read_set put the "/" back when it stopped there, so it has to be taken before the
            // error terms.
            tok_next(TOK_STD);   // the "/"
        } else {
            // From here the tokenizer runs over the local error_text, until the state saved after
            // the options is restored below.
            tok_set_input(error_text);
        }
        if (int rc = read_set(ctx, vn, &req->error)) return rc;
        // The error list must reach the end of its input; a second "/" is refused here.
        if (!tok_is_reserved(tok_next(TOK_STD))) return syntax();
        if (int rc = check_set(ctx, &req->error)) return rc;
    }
    g_tok = after;
    return 0;
}

int est_anova_test_terms(AnovaContext* ctx, const AnovaTestRequest& req) {
    if (req.test.count() == 0) return 0;
    RegressResults r;
    if (!est_regress_read(&r)) return err_report(ERR_NO_ESTIMATES);
    MatHandle b;
    {
        MatTypeGuard est_type(OBJ_EST);
        mat_find("_b", &b);
    }
    // _b is looked up only for its number of columns, which must stay below the matrix size limit.
    if (b.cols >= mat_matsize()) return err_report(ERR_MATSIZE);
    const double ms_res = r.df_r != 0 ? r.rss / r.df_r : 0;
    double ss, f;
    int df;
    if (int rc = set_ss(ctx, req.test, ms_res, &ss, &f, &df)) return rc;
    double ss_e = r.rss;
    int df_e = r.df_r;
    const bool with_error = req.error.count() > 0;
    if (with_error) {
        double fe;
        // The error terms replace the residual as denominator. Their own F, fe, is not used, and
        // the F from the residual is overwritten below.
        if (int rc = set_ss(ctx, req.error, ms_res, &ss_e, &fe, &df_e)) return rc;
        f = df == 0 || df_e == 0 || ss_e == 0 || is_missing(ss_e) || is_missing(ss) ? MISSING
                                                                                      : (ss / df) / (ss_e / df_e);
    }
    HeapObject* vn = est_anova_names();
    const std::vector<std::string> label = set_label(req.test, vn);
    const std::vector<std::string> elabel = with_error ? set_label(req.error, vn) : std::vector<std::string>{"Residual"};
    // Labels are at most 24 characters unless one name is longer, so the rule gets up to 25
    // dashes, as many as fit left of the "+".
    size_t width = 10;
    for (const auto* v : {&label, &elabel})
        for (const std::string& l : *v) width = std::max(width, l.size());
    out_newline();
    out_styled(STYLE_TEXT, "                  Source |  Partial SS    df       MS           F     Prob > F\n");
    est_anova_rule(static_cast<int>(width) + 1);
    if (int rc = est_anova_table_row(label, ss, f, df, df_e)) return rc;
    if (int rc = est_anova_table_row(elabel, ss_e, MISSING, df_e, 0)) return rc;
    // Results are posted only after both rows are printed; a break during the table returns
    // earlier and leaves them unposted.
    res_post_r_scalar("ss", ss);
    res_post_r_scalar("df", df);
    res_post_r_scalar("rss", ss_e);
    res_post_r_scalar("df_r", df_e);
    res_post_r_scalar("F", f);
    g_result[2] = ss;
    g_result[3] = df;
    g_result[4] = ss_e;
    g_result[5] = df_e;
    g_result[6] = f;
    return 0;
}

void est_anova_col_label(AnovaContext* ctx, int i, HeapObject*, std::string lines[3]) {
    lines[0].clear();
    lines[1].clear();
    lines[2].clear();
    if (ctx->has_cons && i == 0) {
        lines[0] = "_cons";
        return;
    }
    int pos = 0, cell = 0;
    // Coefficient i is mapped to its column and from there to the term and the cell within it.
    // When that fails, the three lines stay empty.
    if (!est_anova_col_cell(ctx, est_anova_coef_column(ctx, i), &pos, &cell)) return;
    const AnovaTermRef t{ctx, pos};
    bool all_zero = true;
    for (int k = 0; k < t.nvars(); ++k) all_zero = all_zero && t.cell_level(cell, k) == 0;
    int line = 0;
    // Only a term's first cell carries its name, so a listing shows it once above the levels. The
    // width of 78 is wide because just the first line of the label is kept.
    if (cell == 0) {
        const std::vector<std::string> label = est_anova_term_label(ctx, pos, 78);
        lines[0] = label.empty() ? std::string() : label[0];
        line = 1;
    }
    if (all_zero) return;
    // One or two levels are indented to stand under the last of three columns: levels 1 and 2 give
    // "    1  2".
    std::string s(t.nvars() == 1 ? 6 : t.nvars() == 2 ? 3 : 0, ' ');
    for (int k = 0; k < t.nvars(); ++k) {
        // Four levels fit a line. The break comes once, at the fifth, so line reaches at most 2,
        // the last of the three strings.
        if (k == 4 && line < 2) {
            lines[line++] = s;
            s.clear();
        } else if (k > 0) {
            s += ' ';
        }
        const int level = t.cell_level(cell, k);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%2d", level);
        // Level 0 leaves two blanks in place of a number, which keeps the other levels in their
        // columns.
        s += level == 0 ? "  " : buf;
    }
    lines[line] = s;
}

void est_anova_saved_label(int i, std::string lines[3]) {
    static std::unique_ptr<AnovaContext> ctx;
    static bool loaded = false;
    if (!ctx) ctx = std::make_unique<AnovaContext>();
    // The context is kept between calls and read again at index 0 or after a failed load. A
    // listing must therefore begin with 0, or it may label from the estimates loaded before.
    if (i == 0 || !loaded) loaded = est_anova_load(ctx.get());
    if (!loaded) {
        lines[0] = lines[1] = lines[2] = std::string();
        return;
    }
    est_anova_col_label(ctx.get(), i, est_anova_names(), lines);
}

int est_test_anova() {
    auto ctx = std::make_unique<AnovaContext>();
    AnovaTestRequest req;
    if (int rc = est_anova_test_parse(ctx.get(), &req)) return rc;
    if (req.symbolic) return symbolic(ctx.get(), req);
    // Without terms there is no ratio of term sums: est_test_build prepares the request and
    // est_wald carries out the test.
    if (req.no_terms) {
        EstTestRequest t;
        t.accumulate = true;
        if (int rc = est_test_build(t, "")) return rc;
        return est_wald(false);
    }
    return est_anova_test_terms(ctx.get(), req);
}
