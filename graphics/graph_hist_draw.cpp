// graph, histogram: the page's margins and titles, and the drawing of one
// group: its by-cell, axes, frame, bars and normal curve.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "engine/interp_state.h"
#include "engine/tokenizer.h"
#include "graphics/gph_ops.h"
#include "graphics/graph_grid.h"
#include "graphics/graph_helpers.h"
#include "graphics/graph_hist.h"
#include "graphics/plot_scatter.h"
#include "engine/front_end.h"

namespace {

constexpr int LABEL_MAX = 32;
constexpr int BY_TITLE_MAX = 50;
// A curve point far above the page is drawn at this row.
constexpr int CURVE_TOP_ROW = -1000;

char* title(HistogramSpec* s, int side, int slot) { return s->titles.text[side][slot]; }

// Drawing modes of the axes: one graph, by-cells with and without rescale.
enum : int { MODE_ALONE = 1, MODE_RESCALE = 2, MODE_GRID = 3 };

void draw_axes(HistogramSpec* s, const GraphMargins* m) {
    const int mode = s->ngroups == 1 ? MODE_ALONE : s->rescale ? MODE_RESCALE : MODE_GRID;
    const AxisSpec* ax = s->axes;
    const bool border = s->axis_style == 2;
    static const int order[4] = {HIST_AXIS_X, HIST_AXIS_T, HIST_AXIS_Y, HIST_AXIS_R};
    for (int a : order) {
        AxisDraw d;
        d.side = a;
        d.onto = &m->data;
        d.grid = &m->data;
        d.label_strip = &m->box[a][GPH_SLOT_LABELS];
        d.tick_strip = &m->box[a][GPH_SLOT_TICKS];
        d.show_labels = mode != MODE_GRID || s->outer[a];
        const bool across = a == HIST_AXIS_X || a == HIST_AXIS_T;
        d.log = across ? s->log : 0;
        d.format = across ? s->xfmt : s->yfmt;
        d.value_labels = across ? s->xlabels : nullptr;
        // With the border, the main axes' marks are repeated on the
        // opposite side unless that side has an axis of its own.
        if (border && a == HIST_AXIS_X && !ax[HIST_AXIS_T].active)
            d.mirror = &m->box[GPH_SIDE_TOP][GPH_SLOT_TICKS];
        if (border && a == HIST_AXIS_Y && !ax[HIST_AXIS_R].active)
            d.mirror = &m->box[GPH_SIDE_RIGHT][GPH_SLOT_TICKS];
        gph_axis_draw(&ax[a], &d);
    }
}

// The cell of the current group in the grid over data, with its margins
// applied and its caption drawn.
void by_cell(HistogramSpec* s, const GraphBox* data, GraphMargins* m) {
    GraphBox cell;
    gph_grid_cell(s->group + 1, s->ngroups, s->totals, data, &cell, s->outer);
    gph_margins_init(m);
    m->label_width = s->gap;
    m->present[GPH_SIDE_TOP][GPH_SLOT_TITLE2] = 1;
    m->size[GPH_SIDE_TOP][GPH_SLOT_TITLE2] = s->caption_pct;
    for (int side = 0; side < 4; ++side) m->present[side][GPH_SLOT_TICKS] = 1;
    for (int side : {GPH_SIDE_LEFT, GPH_SIDE_BOTTOM, GPH_SIDE_RIGHT}) m->present[side][GPH_SLOT_LABELS] = 1;
    m->present[GPH_SIDE_TOP][GPH_SLOT_LABELS] = static_cast<unsigned char>(s->axes[HIST_AXIS_T].active);
    if (s->rescale) m->present[GPH_SIDE_TOP][GPH_SLOT_TITLE1] = 1;
    gph_margins_apply(&cell, m);
    char text[GPH_CAPTION_SIZE] = "Total";
    if (!(s->totals && s->group == s->ngroups - 1))
        gph_by_caption(text, s->byvar, s->caption_obs, s->by_labels != nullptr);
    gph_pen(1);
    gph_region_label(&m->box[GPH_SIDE_TOP][GPH_SLOT_TITLE2], text, -1);
}

// The maps of counts onto the data box's rows and of values (after
// logarithms) onto its columns, measured from the axis minimums.
struct HistMaps {
    double ay = 0, ymin = 0, ax = 0, xmin = 0;
    int bottom = 0, left = 0;
    double row(double y) const { return gph_axis_pos(ay, ymin, bottom, y); }
    double col(double x) const { return gph_axis_pos(ax, xmin, left, x); }
    // The column of the left edge of bin i: its distance from the minimum
    // is the origin's and i bin widths, which bin_origin + i * bin_width
    // would round away far from zero.
    double edge(const HistogramSpec* s, int i) const {
        return gph_axis_pos(ax, 0, left, (s->bin_origin - xmin) + i * s->bin_width);
    }
};

int draw_bars(const HistogramSpec* s, const HistMaps& map) {
    gph_pen(s->pens[0]);
    for (int i = 0; i < s->bins; ++i) {
        win_gph_tick();
        if (g_interp.break_flag) return g_interp.break_flag;
        if (!(s->counts[i] > 0)) continue;
        gph_box(gph_page_pos(map.row(s->counts[i])), gph_page_pos(map.edge(s, i)), gph_page_pos(map.row(0)),
                gph_page_pos(map.edge(s, i + 1)), s->shade);
    }
    return 0;
}

void draw_curve(const HistogramSpec* s, double lo, double hi, const HistMaps& map) {
    gph_pen(s->pens[1]);
    const double step = (hi - lo) / s->density;
    const double k = s->bin_width * s->total / (s->sd * std::sqrt(2 * M_PI));
    int prev_row = 0, prev_col = 0;
    // Counted steps, so that rounding never adds or drops a point.
    for (int j = 0; j <= s->density; ++j) {
        const double x = j == s->density ? hi : lo + j * step;
        const double z = (x - s->mean) / s->sd;
        const double y = z > 10 || z < -10 ? 0 : k * std::exp(-z * z / 2);
        const double r = map.row(y);
        const int row = r < CURVE_TOP_ROW ? CURVE_TOP_ROW : gph_page_pos(r);
        // The column from the step's distance from lo, the axis minimum.
        const int col = gph_page_pos(j == s->density ? map.col(hi) : gph_axis_pos(map.ax, 0, map.left, j * step));
        if (j > 0) gph_line(prev_row, prev_col, row, col, 2);
        prev_row = row;
        prev_col = col;
    }
}

}  // namespace

void gph_hist_margins(HistogramSpec* s, const GraphBox* graph, GraphMargins* m) {
    gph_margins_init(m);
    m->label_width = s->gap;
    char* b2 = title(s, GPH_SIDE_BOTTOM, GPH_SLOT_TITLE2);
    if (!*b2) gph_var_label(b2, 0, LABEL_MAX);
    char* l1 = title(s, GPH_SIDE_LEFT, GPH_SLOT_TITLE1);
    if (!*l1) tok_copy_bounded(l1, s->freq ? "Frequency" : "Fraction", GPH_TITLE_MAX + 1);
    gph_margins_titles(m, &s->titles);
    m->present[GPH_SIDE_BOTTOM][GPH_SLOT_TITLE2] = 1;
    if (s->byvar) {
        m->present[GPH_SIDE_BOTTOM][GPH_SLOT_TITLE1] = 1;
    } else {
        for (int side = 0; side < 4; ++side) {
            m->present[side][GPH_SLOT_TICKS] = 1;
            m->present[side][GPH_SLOT_LABELS] = static_cast<unsigned char>(s->axes[side].active);
        }
    }
    gph_margins_apply(graph, m);
    char* b1 = title(s, GPH_SIDE_BOTTOM, GPH_SLOT_TITLE1);
    if (s->byvar && !*b1) {
        char name[BY_TITLE_MAX + 1];
        std::snprintf(b1, GPH_TITLE_MAX + 1, "Histograms by %s", gph_var_title(name, s->byvar, BY_TITLE_MAX));
    }
    gph_pen(1);
    gph_draw_titles(&s->titles, m);
}

int gph_hist_draw_group(HistogramSpec* s, const GraphBox* data, const GraphMargins* outer) {
    GraphMargins cell;
    const GraphMargins* m = outer;
    if (s->ngroups > 1) {
        by_cell(s, data, &cell);
        m = &cell;
    }
    draw_axes(s, m);
    gph_frame_lines(&m->plot, s->axis_style);
    if (s->total == 0) return 0;
    const GraphBox& d = m->data;
    const double lo = gph_log_value(s->log, s->xmin), hi = gph_log_value(s->log, s->xmax);
    HistMaps map;
    double by = 0, bx = 0;
    map.ymin = s->ymin;
    map.xmin = lo;
    map.bottom = d.bottom;
    map.left = d.left;
    gph_axis_map(s->ymin, s->ymax, d.bottom, d.top, &map.ay, &by);
    gph_axis_map(lo, hi, d.left, d.right, &map.ax, &bx);
    if (int rc = draw_bars(s, map)) return rc;
    if (s->normal && s->sd > 0) draw_curve(s, lo, hi, map);
    return 0;
}
