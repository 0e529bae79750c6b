// The character-mode plot: a scatterplot printed as a grid of characters.
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "graphics/graph_helpers.h"
#include "graphics/graph_families.h"
#include "graphics/plot_ranges.h"
#include "data/expr.h"

namespace {

// The most y variables: one grid letter each.
constexpr int MAX_Y = 3;
// The margin before each grid row: a nine-character label and "+ " or "| ".
constexpr int LABEL_WIDTH = 9;
// Titles: a variable label of at most 80 characters and its terminator.
constexpr int TITLE_BUF = 81;

struct PlotOptions {
    int rescale = 0, encode = 0;
    int columns = 75, lines = 23;
    int vlines = 0, hlines = 0;
};

int read_options(int ny, PlotOptions* o) {
    o->rescale = syn_opt_present("rescale", 1, 0);
    o->columns = syn_opt_int("columns", 1, 75);
    if (int rc = syn_check_range("columns", o->columns, 30, 133)) return rc;
    o->lines = syn_opt_int("lines", 1, 23);
    if (int rc = syn_check_range("lines", o->lines, 13, 83)) return rc;
    o->vlines = syn_opt_int("vlines", 2, 0);
    if (int rc = syn_check_range("vlines", o->vlines, 0, o->columns)) return rc;
    o->hlines = syn_opt_int("hlines", 2, 0);
    if (int rc = syn_check_range("hlines", o->hlines, 0, o->lines - 3)) return rc;
    // encode counts one variable's points; with more it is accepted and ignored.
    o->encode = syn_opt_present("encode", 1, 0);
    if (ny == 1) o->rescale = 0;
    else o->encode = 0;
    return syn_opts_check();
}

// Marks one point of y variable k (0-based) in a cell.
void mark(char* cell, int k, int ny, int encode) {
    const char c = *cell;
    if (ny > 1) {
        const char letter = static_cast<char>('A' + k);
        *cell = (c == ' ' || c == letter) ? letter : '*';
        return;
    }
    if (!encode) {
        *cell = '*';
        return;
    }
    // The count of points in the cell: * for 1, 2-9, 0 for 10, A-Z for 11-36 and over.
    if (c == ' ') *cell = '*';
    else if (c == '*') *cell = '2';
    else if (c >= '2' && c <= '8') *cell = static_cast<char>(c + 1);
    else if (c == '9') *cell = '0';
    else if (c == '0') *cell = 'A';
    else if (c >= 'A' && c <= 'Y') *cell = static_cast<char>(c + 1);
}

struct Grid {
    int rows = 0, cols = 0;   // R and W: rows 0..R, columns 0..W
    std::vector<std::string> cell;
    char& at(int r, int c) { return cell[r][c]; }
};

// The point's grid position on the map of the given slope that takes from
// to position 0, or false when it falls outside the grid (a value outside
// the range cannot occur: the ranges cover every value).
bool grid_pos(double slope, double from, double v, int hi, int* pos) {
    const double p = gph_axis_pos(slope, from, 0, v);
    if (!(p >= 0 && p < hi + 1)) return false;
    *pos = static_cast<int>(p);
    return true;
}

int plot_points(Grid* g, int ny, int encode, const double* ys, const double* ymin, double xs,
                double xmin) {
    const int* vars = g_parsed.vars;
    const int x = vars[ny];
    const int last_col = g->cols - 11, last_row = g->rows - 1;
    ExpWalk w(g_parsed.first, g_parsed.last, false);
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (sys_poll_step()) return g_interp.break_flag;
        if (!w.next(i, nullptr)) continue;
        const double xv = dat_get_num(x, i);
        int col = 0;
        if (is_missing(xv) || !grid_pos(xs, xmin, xv, last_col, &col)) continue;
        for (int k = 0; k < ny; ++k) {
            const double yv = dat_get_num(vars[k], i);
            int row = 0;
            if (is_missing(yv) || !grid_pos(ys[k], ymin[k], yv, last_row, &row)) continue;
            mark(&g->at(row, col), k, ny, encode);
        }
    }
    return 0;
}

void grid_lines(Grid* g, int hlines, int vlines) {
    const int R = g->rows, W = g->cols;
    if (hlines > 0)
        for (int r = hlines - 1; r <= R; r += hlines)
            for (int c = 0; c <= W - 12; ++c)
                if (g->at(r, c) == ' ') g->at(r, c) = '-';
    if (vlines > 0)
        for (int c = vlines; c <= W - 11; c += vlines)
            for (int r = 0; r <= R; ++r) {
                char& ch = g->at(r, c);
                if (ch == ' ') ch = '|';
                else if (ch == '-') ch = '+';
            }
}

// The row's text up to its last non-blank character.
std::string row_text(const std::string& row) {
    const size_t end = row.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : row.substr(0, end + 1);
}

int print_label(int show, double value) {
    OutStyleGuard style(STYLE_RESULT);
    if (!show) return out_spaces(LABEL_WIDTH);
    out_text(out_format_num("%8.0g", value));
    return out_blank();
}

int print_rows(Grid* g, int show_labels, double ymin, double ymax, const char* title) {
    const int R = g->rows;
    const int len = static_cast<int>(std::strlen(title));
    const int offset = len < R - 1 ? (R - 1 - len) / 2 : 0;
    for (int r = R; r >= 0; --r) {
        if (sys_poll_step()) return g_interp.break_flag;
        const char* edge = "| ";
        if (r == R || r == 0) {
            print_label(show_labels, r == R ? ymax : ymin);
            edge = "+ ";
        } else {
            // Title characters run down the margin, one a row, from row offset below the top.
            const int t = (R - 1 - r) - offset;
            OutStyleGuard style(STYLE_RESULT);
            if (t >= 0 && t < len) {
                out_spaces(4);
                out_char(title[t]);
                out_spaces(4);
            } else {
                out_spaces(LABEL_WIDTH);
            }
        }
        OutStyleGuard style(STYLE_TEXT);
        out_text(edge);
        out_text(row_text(g->cell[r]).c_str());
        out_newline();
    }
    return 0;
}

int print_x_axis(int W, int x, double xmin, double xmax) {
    {
        OutStyleGuard style(STYLE_TEXT);
        out_spaces(LABEL_WIDTH + 1);
        out_char('+');
        out_repeat_char('-', W - 11);
        out_char('+');
        out_newline();
    }
    char title[TITLE_BUF];
    gph_var_title(title, x, 40);
    int pad = (W - 26 - static_cast<int>(std::strlen(title))) / 2;
    if (pad <= 0) {
        tok_copy_bounded(title, g_ds.name[x - 1], sizeof title);
        pad = (W - 26 - static_cast<int>(std::strlen(title))) / 2;
        if (pad < 0) pad = 0;
    }
    OutStyleGuard style(STYLE_RESULT);
    out_spaces(LABEL_WIDTH);
    out_text(out_format_num("%8.0g", xmin));
    out_spaces(pad);
    out_text(title);
    out_spaces(pad);
    out_text(out_format_num("%8.0g", xmax));
    out_newline();
    return out_newline();
}

}  // namespace

int gph_textplot() {
    for (int i = 0; i < g_parsed.nvars; ++i)
        if (g_parsed.ops[i].ops) return err_report(ERR_NO_TSOPS);
    out_newline();
    if (g_parsed.nvars < 2) return err_report(ERR_TOO_FEW_VARS);
    if (g_parsed.nvars > MAX_Y + 1) return err_report(ERR_TOO_MANY_VARS);
    const int ny = g_parsed.nvars - 1;
    PlotOptions o;
    if (int rc = read_options(ny, &o)) return rc;

    double ymin[MAX_Y], ymax[MAX_Y], xmin = 0, xmax = 0;
    if (int rc = gph_textplot_ranges(g_parsed.first, g_parsed.last, ymin, ymax, &xmin, &xmax))
        return rc;
    if (o.rescale) gph_textplot_fix_all(ny, ymin, ymax);
    else gph_textplot_common(ny, ymin, ymax);

    Grid g;
    g.rows = o.lines - 3;
    g.cols = o.columns;
    g.cell.assign(g.rows + 1, std::string(g.cols + 1, ' '));
    double ys[MAX_Y], yi[MAX_Y], xs = 0, xi = 0;
    for (int k = 0; k < ny; ++k) gph_axis_map(ymin[k], ymax[k], 0, g.rows - 1, &ys[k], &yi[k]);
    gph_axis_map(xmin, xmax, 0, g.cols - 11, &xs, &xi);

    if (int rc = plot_points(&g, ny, o.encode, ys, ymin, xs, xmin)) return rc;
    grid_lines(&g, o.hlines, o.vlines);

    char title[TITLE_BUF] = "";
    if (ny == 1) gph_var_title(title, g_parsed.vars[0], g.rows - 1);
    if (int rc = print_rows(&g, !o.rescale, ymin[0], ymax[0], title)) return rc;
    print_x_axis(g.cols, g_parsed.vars[ny], xmin, xmax);
    return g_interp.break_flag;
}
