// Tables of means: the statistics of a response by one or two grouping variables.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/value_labels.h"
#include "data/label_format.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "stats/group_summary.h"
#include "stats/tab_tally.h"

namespace {

// Widths of the one-variable table: the stub, and each statistic's column.
constexpr int STUB_ONE = 12;
// Two blanks and a number 10 wide, or the observation count 12 wide.
constexpr int STAT_COL = 12;
// A string stub leaves room for the statistics within 70 columns.
constexpr int STUB_ONE_ROOM = 70;
// Widths of the two-variable table.
constexpr int STUB_TWO = 10, STUB_TWO_MAX = 40;
// Either a value 10 wide and a blank, or a heading 9 wide with a blank on each side.
constexpr int CELL_TWO = 11;
constexpr int WRAP_COLUMNS = 10;
constexpr int TITLE_WIDTH = 75;

// The formats of a table.
struct SummarizeFormats {
    // Number of statistics shown, which sets the width of the one-variable table.
    int shown = 0;
    char stat[FORMAT_TEXT_MAX + 1] = {};         // mean and standard deviation
    char value[2][FORMAT_TEXT_MAX + 1] = {};     // values of the grouping variables
    HeapObject* labels[2] = {};
};

// For a string grouping variable the value format stays empty and the label set null, because
// group_value prints strings without them. With labels turned off only the set stays null.
SummarizeFormats make_formats(const SummarizeTally& t, const SummarizeOptions& opt) {
    SummarizeFormats f;
    f.shown = opt.shown();
    out_format_combine("%10.2g", var_format(t.response), f.stat);
    for (int k = 0; k < t.ngroups(); ++k) {
        if (t.group_str[k]) continue;
        out_format_combine_date("%9.0g", var_format(t.group[k]), f.value[k]);
        if (opt.label) f.labels[k] = tab_label_set(t.group[k], true);
    }
    return f;
}

// Prints one formatted number in the result style; a nonzero return means that printing has to
// stop.
int result(const char* fmt, double x) { return out_styled(STYLE_RESULT, out_format_num(fmt, x)); }

// The fields of the statistics shown, in the order mean, standard
// deviation, frequency, observations.
std::vector<double CellStats::*> shown_fields(const SummarizeOptions& opt) {
    // The list drives the values of both tables. The headings in one_var_table and the names in
    // two_var_title test the same options in the same order, so a new statistic has to be added in
    // all three places.
    std::vector<double CellStats::*> f;
    if (opt.means) f.push_back(&CellStats::mean);
    if (opt.sd) f.push_back(&CellStats::sd);
    if (opt.freq) f.push_back(&CellStats::freq);
    if (opt.obs) f.push_back(&CellStats::count);
    return f;
}

// Mean and standard deviation follow the response's own format; frequencies and counts use a
// general one.
const char* field_format(const SummarizeFormats& f, double CellStats::*field) {
    if (field == &CellStats::mean || field == &CellStats::sd) return f.stat;
    return "%10.0g";
}

// The statistics of a row of the one-variable table: 2 blanks and the
// value per statistic, the count of observations in 12 columns.
int stat_cells(const SummarizeFormats& f, const SummarizeOptions& opt, const CellStats& s) {
    int brk = 0;
    for (double CellStats::*field : shown_fields(opt)) {
        // The count is printed as a whole number 12 wide, which equals the 2 blanks and 10 columns
        // of the other statistics.
        if (field == &CellStats::count) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%12ld", static_cast<long>(s.count));
            brk = out_styled(STYLE_RESULT, buf);
        } else {
            brk = out_spaces(2);
            if (!brk) brk = result(field_format(f, field), s.*field);
        }
        if (brk) return brk;
    }
    return out_newline();
}

// Draws a line of dashes with a plus sign after the stub, in the column where the rows have their
// bar.
int rule(int stub, int area) {
    std::string r(static_cast<size_t>(stub), '-');
    r += '+';
    r.append(static_cast<size_t>(area), '-');
    r += '\n';
    return out_styled(STYLE_TEXT, r.c_str());
}

// A grouping value in the table's stub or headings: a string cut and
// right-aligned in width, a number in 9 columns with its label.
int group_value(const SummarizeTally& t, const SummarizeFormats& f, int k, const SummarizeCell& c,
                int width) {
    OutStyleGuard style(STYLE_TEXT);
    // A string value is read back from the data at the cell's first observation, so the data must
    // not have changed since the tally.
    return t.group_str[k] ? tab_print_str_cell(t.group[k], c.first_obs, width)
                          : out_print_labeled_width(f.value[k], f.labels[k], c.key[k], 9);
}

// Prints the rows and rewrites the cells in one pass. The pass is made even when the table is not
// shown, since the caller still needs the converted cells, the total and the residual sum of
// squares.
int one_var_table(SummarizeTally* t, const SummarizeOptions& opt, CellStats* total, double* rss) {
    const SummarizeFormats f = make_formats(*t, opt);
    const int n = f.shown;
    // A string stub is as wide as the variable's type, but between 12 columns and what the
    // statistics leave of 70. A type of length 40 with three statistics gets min(40, 70 - 36) =
    // 34.
    int w = STUB_ONE;
    if (t->group_str[0])
        w = std::max(std::min(var_type_str_len(var_type(t->group[0])), STUB_ONE_ROOM - STAT_COL * n), STUB_ONE);
    const bool show = opt.table;
    if (show) {
        const std::string title = "Summary of " + tab_var_title(t->response);
        int brk = out_newline();
        if (!brk) brk = tab_header_lines(t->group[0], w, title.c_str(), STAT_COL * n);
        // Each heading is padded to the 12 columns of STAT_COL.
        std::string heads;
        if (opt.means) heads += "        Mean";
        if (opt.sd) heads += "   Std. Dev.";
        if (opt.freq) heads += "       Freq.";
        if (opt.obs) heads += "        Obs.";
        heads += '\n';
        if (!brk) brk = out_styled(STYLE_TEXT, heads.c_str());
        if (!brk) brk = rule(w, STAT_COL * n);
        if (brk) return brk;
    }
    *total = sum_total_stats(*t);
    *rss = 0;
    // The pooled total had to be taken before this loop, because the loop overwrites the sums it
    // is made from.
    for (SummarizeCell& c : t->cells) {
        const CellStats s = sum_cell_stats(*t, c);
        // From here on the cell holds what the analysis of variance reads.
        c.mean = s.mean;
        c.ss = s.ss;
        // The weight field now holds the number of observations, so a converted cell must not go
        // through sum_cell_stats or sum_cell_accumulate again.
        c.sw = s.count;
        *rss += s.ss;
        if (!show) continue;
        int brk = 0;
        // A string takes w - 1 columns, a number 2 + 9 = 11 with the stub at 12; the blank before
        // the bar fills the rest.
        if (t->group_str[0]) {
            brk = group_value(*t, f, 0, c, w - 1);
        } else {
            brk = out_spaces(2);
            if (!brk) brk = group_value(*t, f, 0, c, 9);
        }
        if (!brk) brk = out_styled(STYLE_TEXT, " |");
        if (!brk) brk = stat_cells(f, opt, s);
        // Stopping here leaves the cells after this one unconverted, so the cells are not to be
        // used after a nonzero return.
        if (brk) return brk;
    }
    if (!show) return 0;
    int brk = rule(w, STAT_COL * n);
    // The stub is never under 12 columns, so this is positive, and it puts the bar of the total
    // row under the others.
    if (!brk) brk = out_spaces(w - 6);
    if (!brk) brk = out_styled(STYLE_TEXT, "Total |");
    if (!brk) brk = stat_cells(f, opt, *total);
    return brk;
}

// The centred title of the two-variable table: the statistics shown and the
// response's title.
int two_var_title(const SummarizeTally& t, const SummarizeOptions& opt) {
    std::vector<const char*> names;
    if (opt.means) names.push_back(out_msg_text(79));
    if (opt.sd) names.push_back(out_msg_text(80));
    if (opt.freq) names.push_back(out_msg_text(81));
    if (opt.obs) names.push_back(out_msg_text(63));
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        // Two names give "A and B", three give "A, B and C".
        if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
        list += names[i];
    }
    const std::string tail = " of " + tab_var_title(t.response);
    // Each line is printed on its own: the output layer ends a line only at
    // a text's final line end.
    auto centred = [](const std::string& s) {
        // A title of 45 characters gets 15 blanks; one wider than 75 starts at the left edge.
        const int pad = std::max((TITLE_WIDTH - static_cast<int>(s.size())) / 2, 0);
        const std::string line = std::string(static_cast<size_t>(pad), ' ') + s + "\n";
        return out_styled(STYLE_TEXT, line.c_str());
    };
    // Up to 74 characters stay on one line. Otherwise the list of statistics and the response's
    // title get a line each, the second without its leading blank.
    if (static_cast<int>(list.size() + tail.size()) <= TITLE_WIDTH - 1) return centred(list + tail);
    if (int brk = centred(list)) return brk;
    return centred(tail.substr(1));
}

// The cell of a row value and a column value, null when never observed.
const SummarizeCell* find_cell(const SummarizeTally& t, const SummarizeCell& row, const SummarizeCell& col) {
    // Numeric keys are compared exactly, which works because row and col are themselves cells of
    // this tally.
    for (const SummarizeCell& c : t.cells) {
        const bool r = t.group_str[0] ? c.skey[0] == row.skey[0] : c.key[0] == row.key[0];
        const bool k = t.group_str[1] ? c.skey[1] == col.skey[1] : c.key[1] == col.key[1];
        if (r && k) return &c;
    }
    return nullptr;
}

// Tells whether two cells share the value of grouping variable k, by the string or the numeric key
// as its type requires.
bool same_group(const SummarizeTally& t, int k, const SummarizeCell& a, const SummarizeCell& b) {
    return t.group_str[k] ? a.skey[k] == b.skey[k] : a.key[k] == b.key[k];
}

// Prints the table in panels of columns. The cells keep their sums throughout, as the row, column
// and overall totals are pooled from them again for each panel.
int two_var_table(const SummarizeTally& t, const SummarizeOptions& opt) {
    const SummarizeFormats f = make_formats(t, opt);
    // Row values come in cell order; column values are sorted the same way.
    std::vector<const SummarizeCell*> rows, cols;
    for (const SummarizeCell& c : t.cells) {
        // Comparing with the last row is enough because cells with the same row value stand
        // together. Column values come back in every row, so those are checked against the whole
        // list.
        if (rows.empty() || !same_group(t, 0, *rows.back(), c)) rows.push_back(&c);
        bool seen = false;
        for (const SummarizeCell* k : cols) seen = seen || same_group(t, 1, *k, c);
        if (!seen) cols.push_back(&c);
    }
    // Columns were collected in the order they were met: if the first row has only value 3 and the
    // second has 1, the list is 3, 1 until sorted.
    std::sort(cols.begin(), cols.end(), [&](const SummarizeCell* a, const SummarizeCell* b) {
        if (t.group_str[1]) return a->skey[1] < b->skey[1];
        return a->key[1] < b->key[1];
    });
    int w = STUB_TWO;
    // A type of length 4 still gets 10 columns and one of length 50 is held to 40.
    if (t.group_str[0]) w = std::clamp(var_type_str_len(var_type(t.group[0])), STUB_TWO, STUB_TWO_MAX);
    const std::vector<double CellStats::*> fields = shown_fields(opt);

    // Statistics of a row value over some columns, of a column value over
    // all rows, and of everything.
    auto pooled = [&](const SummarizeCell* row, const SummarizeCell* col) {
        // A null row or column lifts the restriction on that variable. Pooling the sums instead of
        // averaging the cell means gives each cell its proper weight and a standard deviation that
        // includes the spread between cells.
        SummarizeCell sum;
        for (const SummarizeCell& c : t.cells)
            if ((!row || same_group(t, 0, c, *row)) && (!col || same_group(t, 1, c, *col)))
                sum_cell_accumulate(&sum, c);
        return sum_cell_stats(t, sum);
    };
    auto stat_lines = [&](const std::vector<CellStats>& cells, const CellStats& tot) {
        // Each statistic takes a line of its own. The first continues the line on which the caller
        // has printed the stub and bar; the later ones start with a blank stub and their own bar.
        for (size_t s = 0; s < fields.size(); ++s) {
            int brk = 0;
            if (s > 0) {
                brk = out_spaces(w + 1);
                if (!brk) brk = out_styled(STYLE_TEXT, "|");
            }
            const char* fmt = field_format(f, fields[s]);
            for (const CellStats& c : cells) {
                if (!brk) brk = result(fmt, c.*fields[s]);
                if (!brk) brk = out_blank();
            }
            if (!brk) brk = out_styled(STYLE_TEXT, "|");
            if (!brk) brk = result(fmt, tot.*fields[s]);
            if (!brk) brk = out_newline();
            if (brk) return brk;
        }
        return 0;
    };

    int brk = out_newline();
    if (!brk) brk = two_var_title(t, opt);
    if (brk) return brk;
    const int ncols = static_cast<int>(cols.size());
    // Without wrap, a stub of 10 leaves (66 - 10) / 11 = 5 columns to a panel, and a stub of 40
    // leaves 2.
    const int per = opt.wrap ? WRAP_COLUMNS : std::max((66 - w) / CELL_TWO, 1);
    // Twelve columns at 5 to a panel come out as panels of 5, 5 and 2, each with its own headings
    // and totals.
    for (int first = 0; first < ncols; first += per) {
        const int count = std::min(per, ncols - first);
        const std::string col_title = tab_var_title(t.group[1]);
        brk = out_newline();
        if (!brk) brk = tab_header_lines(t.group[0], w + 1, col_title.c_str(), 10 * count);
        for (int j = first; j < first + count && !brk; ++j) {
            brk = out_blank();
            if (!brk) brk = group_value(t, f, 1, *cols[static_cast<size_t>(j)], 9);
            if (!brk) brk = out_blank();
        }
        if (!brk) brk = out_styled(STYLE_TEXT, "|     Total\n");
        // The dashes follow the row layout: stub and blank, 11 for each column, then 10 for the
        // total.
        std::string line(static_cast<size_t>(w + 1), '-');
        line += '+';
        line.append(static_cast<size_t>(CELL_TWO * count), '-');
        line += '+';
        line.append(10, '-');
        line += '\n';
        if (!brk) brk = out_styled(STYLE_TEXT, line.c_str());
        if (brk) return brk;
        for (size_t r = 0; r < rows.size(); ++r) {
            if (int b = sys_poll_step()) return b;
            // A line between rows is needed only when a row spans several lines, that is with two
            // or more statistics.
            if (r > 0 && fields.size() >= 2)
                if (int b = out_styled(STYLE_TEXT, line.c_str())) return b;
            std::vector<CellStats> cells;
            for (int j = first; j < first + count; ++j) {
                const SummarizeCell* c = find_cell(t, *rows[r], *cols[static_cast<size_t>(j)]);
                // A combination that was never observed shows the defaults of CellStats: missing
                // mean and standard deviation, zero frequency and count.
                cells.push_back(c ? sum_cell_stats(t, *c) : CellStats{});
            }
            if (t.group_str[0]) {
                brk = group_value(t, f, 0, *rows[r], w);
            } else {
                brk = out_blank();
                if (!brk) brk = group_value(t, f, 0, *rows[r], 9);
            }
            if (!brk) brk = out_styled(STYLE_TEXT, " |");
            // The row total covers all columns of the table, not just those of this panel, so it
            // repeats from panel to panel.
            if (!brk) brk = stat_lines(cells, pooled(rows[r], nullptr));
            if (brk) return brk;
        }
        std::vector<CellStats> totals;
        for (int j = first; j < first + count; ++j) totals.push_back(pooled(nullptr, cols[static_cast<size_t>(j)]));
        brk = out_styled(STYLE_TEXT, line.c_str());
        if (!brk) brk = out_spaces(w - 5);
        if (!brk) brk = out_styled(STYLE_TEXT, "Total |");
        // The corner cell pools the whole tally and is the same in every panel.
        if (!brk) brk = stat_lines(totals, sum_total_stats(t));
        if (brk) return brk;
    }
    return 0;
}

}  // namespace

int sum_tables(SummarizeTally* tally, const SummarizeOptions& opt, CellStats* total, double* rss) {
    if (tally->ngroups() == 1) return one_var_table(tally, opt, total, rss);
    *total = sum_total_stats(*tally);
    *rss = 0;
    // With two grouping variables the cells are left as sums and the residual sum of squares stays
    // 0; the pooled total is set whether or not the table is shown.
    return opt.table ? two_var_table(*tally, opt) : 0;
}
