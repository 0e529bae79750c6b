// graph, matrix: the scatterplot matrix of every pair of variables.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "graphics/axis_scale.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "graphics/graph_cmd_opts.h"
#include "graphics/graph_cmd_util.h"
#include "graphics/graph_families.h"
#include "graphics/graph_grid.h"
#include "graphics/graph_helpers.h"
#include "graphics/graph_margins.h"
#include "graphics/graph_matrix.h"
#include "graphics/plot_axis.h"
#include "graphics/plot_options.h"
#include "graphics/plot_scatter.h"
#include "graphics/renderer.h"

namespace {

// Draws a grid in which an off-diagonal cell plots its row's variable against its column's and a
// diagonal cell holds a variable's name. Options go into one MatrixState, then come the variables'
// ranges and ticks, the margins, and only then the graph itself, column by column. A single
// ScatterSpec in that state serves all the cells: the options fill its lasting fields, and each
// plotted cell overwrites the variables, ranges and plot box. The ranges must be settled before
// drawing, since axes and cells both read them.
constexpr int MATRIX_MIN_VARS = 2, MATRIX_MAX_VARS = 30;
// The most ticks of a labelled axis.
constexpr int MAX_TICKS = 5;
constexpr int NAME_MAX = 50;

// label: 1 nice ticks, 0 none, 2 (neither given) the minimum and maximum.
enum : int { LABEL_NONE = 0, LABEL_NICE = 1, LABEL_ENDS = 2 };

struct MatrixScale {
    double min = 0, max = 0;
    NiceScale ticks;
};

struct MatrixState {
    int half = 0, label = LABEL_ENDS, border = 0;
    int text_pct = 48;              // of the plot box's text, for text markers
    int num = 3, den = 4;           // the cells' text scale: 3/4 for two variables, else 2/n
    GraphTitles titles;
    ScatterSpec spec;
    std::vector<MatrixScale> scales;
    GraphMargins m;
};

// connect(): one character; a longer argument is left for the option check.
int connect_option(ScatterSpec* spec) {
    char c[2];
    if (!*syn_opt_text("connect", 1, c, sizeof c, 1)) return 0;
    switch (c[0]) {
    case '.': spec->connect = GPH_CONNECT_NONE; return 0;
    case 'l':
    case 'L': spec->connect = GPH_CONNECT_LINE; return 0;
    case 'm': spec->connect = GPH_CONNECT_MEDIANS; return 0;
    case 's': spec->connect = GPH_CONNECT_SPLINE; return 0;
    default: return err_report(ERR_SYNTAX);
    }
}

int read_options(MatrixState* s) {
    ScatterSpec& sp = s->spec;
    sp.jitter = syn_opt_int("jitter", 1, 0);
    if (int rc = syn_check_range("jitter", sp.jitter, 0, 30)) return rc;
    sp.marker.code = 4;   // o
    if (int rc = gph_symbol_option(1, 1, &sp.marker)) return rc;
    if (int rc = gph_trim_option(&sp.trim, 2)) return rc;
    int psize = 100;
    if (int rc = gph_size_option(&psize, 'p', 1, 100)) return rc;
    sp.size = psize;
    // One size option drives both markers and text: 100 gives 48 percent and 50 gives 24.
    s->text_pct = num_scale_round(psize, 48, 100);
    if (int rc = connect_option(&sp)) return rc;
    sp.bands = syn_opt_int("bands", 2, 200);
    if (int rc = syn_check_range("bands", sp.bands, 3, 200)) return rc;
    sp.density = syn_opt_int("density", 1, 5);
    if (int rc = syn_check_range("density", sp.density, 1, 300)) return rc;
    s->label = syn_opt_present("label", 1, LABEL_ENDS);
    s->half = syn_opt_present("half", 1, 0);
    // The diagonal cells' frame defaults to the value of half, so half has to be read first.
    s->border = syn_opt_present("border", 2, s->half);
    if (int rc = gph_title_options(&s->titles)) return rc;
    // Comes last because it judges what the reads above left over, such as a connect() argument of
    // several letters.
    return syn_opts_check();
}

// Each variable's range over its own values, widened where it is empty or
// a point, and its ticks; *any false when no variable has a value at an
// observation that its weight lets into the graph (the weights do not
// bound the ranges).
int matrix_scales(MatrixState* s, bool* any) {
    const int n = g_parsed.nvars;
    // The limits start reversed, so the first value met replaces both. A variable that meets none
    // is left with min above max, which the second loop looks for.
    s->scales.assign(n, MatrixScale{MISSING, -MISSING});
    *any = false;
    ExpWalk w(g_parsed.first, g_parsed.last, false);
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (sys_poll_step()) return g_interp.break_flag;
        if (!w.next(i, nullptr)) continue;
        double wt = 1;
        const bool enters = gph_obs_weight(i, &wt);
        for (int k = 0; k < n; ++k) {
            const double v = dat_get_num(g_parsed.vars[k], i);
            if (is_missing(v)) continue;
            MatrixScale& sc = s->scales[k];
            if (v < sc.min) sc.min = v;
            if (v > sc.max) sc.max = v;
            *any = *any || enters;
        }
    }
    for (MatrixScale& sc : s->scales) {
        if (sc.min > sc.max) {
            sc.min = -1;
            sc.max = 1;
        } else if (sc.min == sc.max) {
            sc.max += 1;
            // At large magnitudes the added 1 is lost to rounding, so half the magnitude is added
            // instead: 5 becomes 5 to 6, but 1e20 becomes 1e20 to 1.5e20.
            if (sc.max == sc.min) sc.max += std::fabs(sc.max / 2);
        }
        NiceScale& t = sc.ticks;
        // Nice ticks can end beyond the data, so the range is moved to their ends and the points
        // share the ticks' axis. If no nice scale is found, the ticks fall back to the range's two
        // ends.
        if (s->label == LABEL_NICE && gph_nice_scale(sc.min, sc.max, MAX_TICKS, &t) == 0) {
            sc.min = t.lo;
            sc.max = t.hi;
        } else {
            t = NiceScale{2, sc.min, sc.max, sc.max - sc.min};
        }
    }
    return 0;
}

void matrix_margins(MatrixState* s, const GraphBox& graph) {
    const int n = g_parsed.nvars;
    // Margins shrink as the grid gets finer: three variables give 88 * 2/3, about 59, for labels
    // and 45 * 2/3 = 30 for ticks. Two variables keep 3/4, since 2/n would not shrink them at all.
    if (n > 2) {
        s->num = 2;
        s->den = n;
    }
    GraphMargins& m = s->m;
    gph_margins_init(&m);
    for (int side = 0; side < 4; ++side) {
        m.size[side][GPH_SLOT_LABELS] = num_scale_round(88, s->num, s->den);
        m.size[side][GPH_SLOT_TICKS] = num_scale_round(45, s->num, s->den);
        const bool labelled = s->label != LABEL_NONE &&
                              (!s->half || side == GPH_SIDE_LEFT || side == GPH_SIDE_BOTTOM);
        m.present[side][GPH_SLOT_LABELS] = m.present[side][GPH_SLOT_TICKS] = labelled;
    }
    gph_margins_titles(&m, &s->titles);
    gph_margins_apply(&graph, &m);
}

// Tick labels and marks of variable k along one side of the inner cell.
void matrix_axis(const MatrixState* s, const GraphBox& inner, int side, int k) {
    if (s->label == LABEL_NONE) return;
    const MatrixScale& sc = s->scales[k];
    const bool vertical = side == GPH_SIDE_LEFT || side == GPH_SIDE_RIGHT;
    const int mode = side == GPH_SIDE_LEFT ? 1 : side == GPH_SIDE_RIGHT ? -1 : 0;
    double slope = 0, intercept = 0;
    const int start = vertical ? inner.bottom : inner.left;
    gph_axis_map(sc.min, sc.max, start, vertical ? inner.top : inner.right, &slope, &intercept);
    gph_axis_ticks(&sc.ticks, slope, sc.min, start, &s->m.box[side][GPH_SLOT_LABELS],
                   &s->m.box[side][GPH_SLOT_TICKS], mode);
}

// The four edges of a cell, unless it has no height or width.
void box_frame(const GraphBox& b) {
    if (b.top == b.bottom || b.left == b.right) return;
    gph_pen(1);
    gph_line(b.top, b.left, b.top, b.right, 2);
    gph_line(b.top, b.right, b.bottom, b.right, 2);
    gph_line(b.bottom, b.right, b.bottom, b.left, 2);
    gph_line(b.bottom, b.left, b.top, b.left, 2);
}

// The variable's name in the middle of its diagonal cell, on two lines when
// it is too wide for one.
void matrix_name(const GraphBox& inner, int i) {
    char caption[NAME_MAX + 1];
    gph_var_label(caption, i, NAME_MAX);
    std::string text = tok_trim_blanks(caption);
    GraphBox b = inner;
    gph_region_scale_text(&b, 110);
    const int centre = b.bottom / 2 + b.top / 2;
    gph_text_size(b.char_h, b.char_w);
    // A name stays on one line only if it is narrower than 100/105 of the cell: in a cell 1050
    // wide, less than 1000.
    if (gph_stroke_width(text.c_str(), 0) < num_scale_round(b.right - b.left, 100, 105)) {
        b.bottom = centre;
        gph_region_label(&b, text.c_str(), 0);
        return;
    }
    std::string first, second;
    gph_split_text(text, &first, &second);
    // Half a line plus 15 percent: with char_h 200 this is 130, so the bottoms of the two lines
    // lie 260 apart, evenly about the centre.
    const int d = b.char_h / 2 + num_scale_round(b.char_h, 15, 100);
    b.bottom = centre - d;
    gph_region_label(&b, first.c_str(), 0);
    b.bottom = centre + d;
    gph_region_label(&b, second.c_str(), 0);
}

int draw_cell(MatrixState* s, int i, int j, int first_row) {
    const int n = g_parsed.nvars;
    GraphBox cell, inner;
    int outer[4];
    // Cells are numbered from 1 along the rows: with three variables, column 2 of row 1 (both from
    // 0) is 3 * 1 + 2 + 1 = 6 of 9. The outer flags then decide which sides may carry an axis.
    gph_grid_cell(n * j + i + 1, n * n, 0, &s->m.plot, &cell, outer);
    gph_region_inset(&inner, &cell, 5);
    const int d = j - first_row;
    // Labels alternate between opposite sides, which keeps those of neighbouring cells apart: even
    // columns at the bottom and odd ones at the top, odd rows at the left and even ones at the
    // right.
    if (outer[GPH_SIDE_BOTTOM] && i % 2 == 0) matrix_axis(s, inner, GPH_SIDE_BOTTOM, i);
    if (outer[GPH_SIDE_LEFT] && d % 2 == 1) matrix_axis(s, inner, GPH_SIDE_LEFT, j);
    if (!s->half) {
        if (outer[GPH_SIDE_RIGHT] && d % 2 == 0) matrix_axis(s, inner, GPH_SIDE_RIGHT, j);
        if (outer[GPH_SIDE_TOP] && i % 2 == 1) matrix_axis(s, inner, GPH_SIDE_TOP, i);
    }
    if (i != j || s->border) box_frame(cell);
    if (i == j) {
        matrix_name(inner, i);
        return 0;
    }
    ScatterSpec& sp = s->spec;
    // Symbol, size, connection and sort index carry over from cell to cell; a field that depends
    // on the cell has to be set here.
    sp.plot = inner;
    gph_region_scale_text(&sp.plot, s->text_pct);
    sp.yvar = g_parsed.vars[j];
    sp.xvar = g_parsed.vars[i];
    sp.ymin = s->scales[j].min;
    sp.ymax = s->scales[j].max;
    sp.xmin = s->scales[i].min;
    sp.xmax = s->scales[i].max;
    return gph_scatter(&sp);
}

int draw_cells(MatrixState* s) {
    const int n = g_parsed.nvars;
    ScatterSpec& sp = s->spec;
    // Columns form the outer loop because the cells of a column share their x variable, so one
    // sort per column serves all its rows.
    for (int i = 0; i < n; ++i) {
        if (sp.connect != GPH_CONNECT_NONE) {
            sp.sort_index = sp.scratch;
            if (int rc = gph_sort_index(g_parsed.vars[i], sp.scratch, sp.first, sp.last, 0)) return rc;
        }
        // With half, column i starts at the diagonal and only the lower left triangle is drawn: 10
        // of 16 cells for four variables.
        const int first_row = s->half ? i : 0;
        for (int j = first_row; j < n; ++j)
            if (int rc = draw_cell(s, i, j, first_row)) return rc;
    }
    return 0;
}

}  // namespace

// The string behind first must not be text itself, because it is written before text is read again
// for the second line.
void gph_split_text(const std::string& text, std::string* first, std::string* second) {
    const int len = static_cast<int>(text.size());
    const int mid = (len + 1) / 2;
    int cut = -1;
    // Searches outwards from the middle. In "Miles per gallon" mid is 8: offset 0 tries positions
    // 8 and 7, offset 1 finds the blank at 9, and the lines become "Miles per" and "gallon".
    for (int k = 0; cut < 0 && (mid + k < len || mid - 1 - k >= 0); ++k) {
        if (mid + k < len && text[mid + k] == ' ') cut = mid + k;
        else if (mid - 1 - k >= 0 && text[mid - 1 - k] == ' ') cut = mid - 1 - k;
    }
    auto trim = [](std::string t) {
        const size_t a = t.find_first_not_of(' ');
        // Blanks alone have no first letter to start from, and substr at npos would throw.
        if (a == std::string::npos) return std::string();
        return t.substr(a, t.find_last_not_of(' ') - a + 1);
    };
    if (cut < 0) {
        *first = trim(text);
        second->clear();
        return;
    }
    *first = trim(text.substr(0, static_cast<size_t>(cut)));
    *second = trim(text.substr(static_cast<size_t>(cut)));
}

int gph_graph_matrix() {
    GraphBox graph, footer;
    int bbox[7], given = 0;
    if (int rc = gph_bbox_option(&graph, &footer, bbox, &given)) return rc;
    if (g_parsed.nvars > MATRIX_MAX_VARS) return err_report(ERR_TOO_MANY_VARS);
    if (g_parsed.nvars < MATRIX_MIN_VARS) return err_report(ERR_TOO_FEW_VARS);
    MatrixState s;
    ScatterSpec& sp = s.spec;
    sp.pen = 2;
    sp.first = g_parsed.first;
    sp.last = g_parsed.last;
    sp.scratch = g_gph_scratch;
    if (int rc = read_options(&s)) return rc;

    bool any = false;
    if (int rc = matrix_scales(&s, &any)) return rc;
    // Tested before gph_begin, so a sample with nothing to plot ends in an error without opening a
    // graph.
    if (!any) return err_report(ERR_NO_OBS_NOTE);
    if (int rc = gph_weight_range(&sp, sp.first, sp.last)) return rc;
    if (!given) gph_region_init(&graph, &footer, GPH_ROWS, GPH_COLS);
    matrix_margins(&s, graph);

    int was_open = 0;
    gph_begin(GPH_ROWS, GPH_COLS, &was_open);
    gph_draw_titles(&s.titles, &s.m);
    // Once gph_begin has run, each exit has to pass through gph_end; otherwise the session stays
    // open and the next graph takes itself for a nested one.
    if (int rc = draw_cells(&s)) return gph_end(rc, was_open);
    gph_end(0, was_open);
    res_clear_r_result();
    gph_save_gbox(&graph);
    return g_interp.break_flag;
}
