// The two-way frequency table of tabulate: tally, percentages, panels and matrices.
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/label_format.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "stats/tab_stats.h"
#include "stats/tab_tally.h"
#include "stats/tabulate.h"

namespace {


// Builds a table of two variables in one pass over the data and then prints, stores and tests it.
// The options are read first; the tally then adds each included weight to a cell addressed by
// order of first appearance. After the pass the categories are sorted and the totals filled in,
// and from there on the printer, the matrices and the statistics reach the cells through display
// positions. The counts are posted before the matrices are stored, and the statistics run last on
// a whole-number copy of the cells.
struct TwowayOptions {
    TabStatRequest stats{};
    bool any_stat = false;
    bool row = false, column = false, cell = false, freq = true, label = true, missing = false, wrap = false;
    // How many kinds of entry each cell shows, 0 to 4; above 1 the rows are separated by rules.
    int entries = 0;
    // Number of the subpop() variable, 0 for none.
    int subpop = 0;
    // An empty name means that the matrix is not wanted; the same holds for the two below.
    char matcell[VAR_NAME_SIZE] = {};
    char matrow[VAR_NAME_SIZE] = {};
    char matcol[VAR_NAME_SIZE] = {};
};

int name_option(const char* name, int minimum, char* out) {
    syn_opt_text(name, minimum, out, VAR_NAME_SIZE, 1);
    // An empty name passes unchecked, since it means the option was not given.
    if (*out && var_check_name(out, 1)) return 198;
    return 0;
}

// Reads the options; -1 when nothing is to be shown.
int read_options(TwowayOptions* o, bool row_string, bool col_string) {
    const int wk = g_parsed.wkind;
    if (wk == WGT_NONE || wk == WGT_FWEIGHT) {
        // Statistics need counts: with analytic or importance weights these
        // words are not read and so are reported as invalid.
        const bool all = syn_opt_present("all", 1, 0);
        o->stats.chi2 = syn_opt_present("chi2", 2, all);
        o->stats.lrchi2 = syn_opt_present("lrchi2", 2, all);
        o->stats.exact = syn_opt_present("exact", 1, 0);
        o->stats.gamma = syn_opt_present("gamma", 1, all);
        o->stats.taub = syn_opt_present("taub", 1, all);
        o->stats.v = syn_opt_present("V", 1, all);
    }
    const TabStatRequest& s = o->stats;
    o->any_stat = s.chi2 || s.lrchi2 || s.exact || s.gamma || s.taub || s.v;
    o->row = syn_opt_present("row", 1, 0);
    o->column = syn_opt_present("column", 2, 0);
    o->cell = syn_opt_present("cell", 2, 0);
    o->freq = syn_opt_present("freq", 1, 1);
    o->label = syn_opt_present("label", 1, 1);
    o->missing = syn_opt_present("missing", 1, 0);
    o->wrap = syn_opt_present("wrap", 1, 0);
    int sub = 0;
    o->subpop = syn_opt_varlist("subpop", 3, &sub, 1) ? sub : 0;
    int rc = name_option("matcell", 7, o->matcell);
    // The values of a string variable cannot go into a numeric matrix, so matrow() and matcol()
    // are left unread for one, and the names stay empty for store_matrices.
    if (!rc && !row_string) rc = name_option("matrow", 6, o->matrow);
    if (!rc && !col_string) rc = name_option("matcol", 6, o->matcol);
    if (rc) return rc;
    // Must follow the reading of all options, because it rejects what has not been read by then.
    if ((rc = syn_opts_check()) != 0) return rc;
    o->entries = o->row + o->column + o->cell + (o->freq ? 1 : 0);
    // Statistics alone are enough to go on; the table is then tallied but not printed.
    if (o->entries == 0 && !o->any_stat) return -1;
    return 0;
}

// The tally: (nrows + 1) x (ncols + 1) sums in order of first appearance,
// the totals in the last row and column.
struct Tally {
    TabCategories rows, cols;
    std::vector<double> cells;   // TAB_ROWS_MAX + 1 rows of TAB_COLS_MAX + 1
    double n_obs = 0;
    double& at(int i, int j) { return cells[static_cast<size_t>(i) * (TAB_COLS_MAX + 1) + j]; }
};

int tally(const TwowayOptions& o, Tally* t) {
    t->rows.init(g_parsed.vars[0], TAB_ROWS_MAX);
    t->cols.init(g_parsed.vars[1], TAB_COLS_MAX);
    // Allocated at full size, 301 by 21, so that a new category never moves the cells already
    // filled.
    t->cells.assign(static_cast<size_t>(TAB_ROWS_MAX + 1) * (TAB_COLS_MAX + 1), 0.0);
    TabSample sample(g_parsed.first, g_parsed.last, o.missing);
    const bool plain = sample.trivial();
    const int first = g_parsed.first, last = g_parsed.last;
    const bool rnum = !t->rows.is_string(), cnum = !t->cols.is_string();
    for (int b = first; b <= last; b += 100) {
        // The break key is polled between blocks of 100 observations, which keeps the inner loop
        // short.
        if (b > first && sys_poll_steps(100)) return 1;
        // Written as a difference so that b + 99 is computed just when it stays within last.
        const int e = last - b < 99 ? last : b + 99;
        for (int i = b; i <= e; ++i) {
            double raw = 1.0, w = 1.0, x = 0, y = 0;
            // cond is called for each observation in turn, before any other test can skip one,
            // because the walk behind it needs ascending order.
            if (!plain && !sample.cond(i, &raw)) continue;
            // Numeric values are read once, for the missing test and their categories.
            if (rnum) x = t->rows.dat_value(i);
            if (cnum) y = t->cols.dat_value(i);
            if (!o.missing && ((rnum ? is_missing(x) : t->rows.missing_at(i)) ||
                               (cnum ? is_missing(y) : t->cols.missing_at(i))))
                continue;
            const int in = sample.weigh(raw, &w);
            if (in == 0) continue;
            // Neither 0 nor 1: the return code of a bad weight, whose message is already out.
            if (in != 1) return in;
            const int r = rnum ? t->rows.index_num(x, i) : t->rows.index(i);
            if (r < 0) return err_report(RC_TOO_MANY_VALUES);
            const int c = cnum ? t->cols.index_num(y, i) : t->cols.index(i);
            if (c < 0) return err_report(RC_TOO_MANY_VALUES);
            // Comes after the categories are looked up, so an observation outside the
            // subpopulation still creates its row and column. These may stay at zero throughout.
            if (o.subpop && dat_get_num(o.subpop, i) == 0) continue;
            t->at(r, c) += w;
            // Counts observations, not weights; totals needs this number for analytic weights.
            t->n_obs += 1;
        }
    }
    return 0;
}

// Puts the totals in the row and column right after the last category, which the tally left at
// zero. It adds to the total row in place, so it must run once per tally.
void totals(Tally* t) {
    const int nr = t->rows.count(), nc = t->cols.count();
    double grand = 0;
    for (int r = 0; r < nr; ++r) {
        double row = 0;
        for (int c = 0; c < nc; ++c) {
            t->at(nr, c) += t->at(r, c);
            row += t->at(r, c);
        }
        t->at(r, nc) = row;
        grand += row;
    }
    t->at(nr, nc) = grand;
    if (g_parsed.wkind == WGT_AWEIGHT && t->n_obs > 0) {
        // Analytic weights rescale the counts to sum to the observations.
        const double f = t->n_obs / grand;
        for (int r = 0; r <= nr; ++r)
            for (int c = 0; c <= nc; ++c) t->at(r, c) *= f;
        // Set directly, so that rounding in the multiplication cannot make the total differ from
        // the number of observations.
        t->at(nr, nc) = t->n_obs;
    }
}

// Prints the table in panels of columns. Each panel repeats the title, the stub and the Total
// column, and all its lines rely on the same widths: b_ + 1 for the stub, 11 per column and 10 for
// the total.
class Printer {
public:
    Printer(const TwowayOptions& o, Tally& t) : o_(o), t_(t) {
        const int rv = t.rows.var(), cv = t.cols.var();
        rset_ = tab_label_set(rv, o.label);
        cset_ = tab_label_set(cv, o.label);
        if (t.rows.is_string())
            b_ = var_type_str_len(var_type(rv));
        else
            b_ = rset_ ? lab_max_text_len(rset_) : 0;
        // The stub text keeps to 10 to 21 columns; longer strings are cut when printed.
        if (b_ < 10) b_ = 10;
        if (b_ > 21) b_ = 21;
        out_format_combine_date("%9.0g", var_format(rv), rfmt_);
        out_format_combine_date("%9.0g", var_format(cv), cfmt_);
    }

    int print() {
        const int nc = t_.cols.count();
        // Columns per panel: a stub of 10 leaves 56 / 11 = 5, one of 21 leaves 45 / 11 = 4. Twelve
        // columns beside a stub of 10 make panels of 5, 5 and 2. With wrap all columns share one
        // panel.
        const int per = o_.wrap ? nc : (66 - b_) / 11;
        for (int p0 = 0; p0 < nc; p0 += per)
            if (panel(p0, p0 + per < nc ? p0 + per : nc)) return 1;
        return 0;
    }

private:
    int rule(int ncols) {
        // The plus signs fall under the bars of the other lines, as b_ characters of stub are
        // followed by " |".
        out_repeat_char('-', b_ + 1);
        out_char('+');
        out_repeat_char('-', ncols * 11);
        out_char('+');
        out_repeat_char('-', 10);
        return out_newline();
    }

    // c0 and c1 are display positions, c1 being excluded.
    int panel(int c0, int c1) {
        g_out.style = STYLE_TEXT;
        out_newline();
        const std::string title = tab_var_title(t_.cols.var());
        if (tab_header_lines(t_.rows.var(), b_ + 1, title.c_str(), (c1 - c0) * 11)) return 1;
        for (int p = c0; p < c1; ++p) {
            const int c = t_.cols.at(p);
            // A heading takes a blank, 9 characters and a blank, the same 11 columns as an entry
            // of 10 and its blank.
            out_blank();
            if (t_.cols.is_string())
                tab_print_str_cell(t_.cols.var(), t_.cols.first_obs(c), 9);
            else
                out_print_labeled_width(cfmt_, cset_, t_.cols.value(c), 9);
            out_blank();
        }
        out_text("|     Total");
        if (out_newline() || rule(c1 - c0)) return 1;
        const int nr = t_.rows.count();
        // Runs one past the last row: at(nr) is nr itself, the totals row.
        for (int p = 0; p <= nr; ++p) {
            // A rule precedes the totals in each case, but the other rows only when a cell has
            // several lines to keep together.
            if (p == nr ? true : (o_.entries > 1 && p > 0))
                if (rule(c1 - c0)) return 1;
            if (block(t_.rows.at(p), p == nr, c0, c1)) return 1;
        }
        return out_newline();
    }

    void stub(int r, bool total, bool first_line) {
        g_out.style = STYLE_TEXT;
        // The second and later lines of a row leave its name out but keep the bar in place.
        if (!first_line) {
            out_spaces(b_ + 1);
            out_char('|');
            return;
        }
        if (total) {
            out_spaces(b_ - 5);
            out_text("Total");
        } else if (t_.rows.is_string()) {
            tab_print_str_cell(t_.rows.var(), t_.rows.first_obs(r), b_);
        } else {
            out_print_labeled_width(rfmt_, rset_, t_.rows.value(r), b_);
        }
        out_text(" |");
    }

    // One line of entries: kind 0 frequencies, 1 row, 2 column, 3 cell
    // percentages.
    int entry_line(int r, int kind, int c0, int c1) {
        // The totals have indices nr and nc in the same array, so one formula serves inner cells,
        // the Total column and the Total row.
        const int nc = t_.cols.count(), nr = t_.rows.count();
        auto value = [&](int c) {
            const double n = t_.at(r, c);
            double den = 1;
            switch (kind) {
            case 0: return n;
            case 1: den = t_.at(r, nc); break;
            case 2: den = t_.at(nr, c); break;
            default: den = t_.at(nr, nc); break;
            }
            // A row or column without weight, as subpop() can leave, shows missing instead of
            // dividing by zero. A cell of 3 in a row of 12 gives 25.
            return den == 0 ? MISSING : 100 * n / den;
        };
        const char* fmt = kind == 0 ? "%10.0g" : "%10.2f";
        for (int p = c0; p < c1; ++p) {
            tab_print_result(fmt, value(t_.cols.at(p)));
            out_blank();
        }
        out_char('|');
        // With row percentages this is 100, with column or cell percentages the share of the row
        // in the whole table.
        tab_print_result(fmt, value(nc));
        out_blank();
        return out_newline();
    }

    int block(int r, bool total, int c0, int c1) {
        bool first = true;
        // The positions are the kind codes of entry_line, so the two must keep the same order.
        const bool kinds[4] = {o_.freq, o_.row, o_.column, o_.cell};
        for (int kind = 0; kind < 4; ++kind) {
            if (!kinds[kind]) continue;
            stub(r, total, first);
            // Cleared after the first line printed, so the row is named even when frequencies are
            // switched off.
            first = false;
            if (entry_line(r, kind, c0, c1)) return 1;
        }
        return 0;
    }

    // Both are references: the options and the tally must outlive the printer.
    const TwowayOptions& o_;
    Tally& t_;
    HeapObject* rset_ = nullptr;
    HeapObject* cset_ = nullptr;
    int b_ = 10;
    char rfmt_[FORMAT_TEXT_MAX + 1];
    char cfmt_[FORMAT_TEXT_MAX + 1];
};

// Writes the cells without totals, and the row and column values, in display order so that they
// match the printed table. The first failure ends it; matrices stored before that remain.
int store_matrices(const TwowayOptions& o, Tally& t) {
    const int nr = t.rows.count(), nc = t.cols.count();
    std::vector<double> a;
    if (o.matcell[0]) {
        a.resize(static_cast<size_t>(nr) * nc);
        for (int p = 0; p < nr; ++p)
            for (int q = 0; q < nc; ++q) a[static_cast<size_t>(p) * nc + q] = t.at(t.rows.at(p), t.cols.at(q));
        if (int rc = tab_store_matrix(o.matcell, a.data(), nr, nc)) return rc;
    }
    if (o.matrow[0]) {
        a.resize(static_cast<size_t>(nr));
        for (int p = 0; p < nr; ++p) a[p] = t.rows.value(t.rows.at(p));
        // Row values form a column vector, nr by 1, and column values a row vector, 1 by nc, to
        // fit the sides of the cell matrix.
        if (int rc = tab_store_matrix(o.matrow, a.data(), nr, 1)) return rc;
    }
    if (o.matcol[0]) {
        a.resize(static_cast<size_t>(nc));
        for (int q = 0; q < nc; ++q) a[q] = t.cols.value(t.cols.at(q));
        if (int rc = tab_store_matrix(o.matcol, a.data(), 1, nc)) return rc;
    }
    return 0;
}

void post_counts(double n, int r, int c) {
    // Clears the earlier results first, so that none of them is left beside the new ones.
    res_clear_r_result();
    g_result[1] = n;
    g_result[2] = r;
    g_result[3] = c;
    res_post_r_scalar("N", n);
    res_post_r_scalar("r", r);
    res_post_r_scalar("c", c);
}

}  // namespace

int tab_twoway_table(bool* r_clear_pending) {
    const int rv = g_parsed.vars[0], cv = g_parsed.vars[1];
    TwowayOptions o;
    int rc = read_options(&o, var_type_is_string(var_type(rv)), var_type_is_string(var_type(cv)));
    // Nothing to show is not an error: the command ends before reading any data.
    if (rc == -1) return 0;
    if (rc) return rc;

    Tally t;
    if ((rc = tally(o, &t)) != 0) return rc;
    // No observation was included; the counts are posted as zeros before the note.
    if (t.rows.count() == 0 || t.cols.count() == 0) {
        post_counts(0, 0, 0);
        *r_clear_pending = false;
        return err_report(ERR_NO_OBS_NOTE);
    }
    // The printer, the matrices and the counts below all go through at(), which has no entries
    // until sort has run.
    t.rows.sort();
    t.cols.sort();
    totals(&t);
    const int nr = t.rows.count(), nc = t.cols.count();

    // Less output than the full level skips just the printing; results, matrices and statistics
    // follow as usual.
    if (o.entries > 0 && g_out.level == LEVEL_ALL) {
        Printer printer(o, t);
        const int brk = printer.print();
        // Restored before the break is acted on, so an interrupted table does not leave the text
        // style behind.
        g_out.style = STYLE_RESULT;
        if (brk) return 1;
    }
    post_counts(t.at(nr, nc), nr, nc);
    *r_clear_pending = false;
    if ((rc = store_matrices(o, t)) != 0) return rc;
    // A single row or column has no association to measure.
    if (nr < 2 || nc < 2 || !o.any_stat) return 0;

    // The statistics work on whole counts in display order.
    std::vector<int32_t> counts(static_cast<size_t>(nr) * nc);
    for (int p = 0; p < nr; ++p)
        for (int q = 0; q < nc; ++q)
            counts[static_cast<size_t>(p) * nc + q] = static_cast<int32_t>(t.at(t.rows.at(p), t.cols.at(q)));
    TabIntTable table;
    table.assign(nr, nc, counts);
    // Removes the categories that the tally created from observations outside the subpopulation.
    // What remains can be smaller than 2 by 2, hence the second size test.
    if (o.subpop) table.drop_empty();
    if (table.nrows < 2 || table.ncols < 2) return 0;
    return tab_statistics(table, o.stats);
}
