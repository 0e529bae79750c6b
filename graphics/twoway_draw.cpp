// Twoway graphs: the layout of the page, axes, legend and series, and the
// saved results.
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/dataset.h"
#include "data/label_format.h"
#include "data/missing.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "graphics/axis_scale.h"
#include "graphics/family_axis.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "graphics/graph_cmd_util.h"
#include "graphics/graph_families.h"
#include "graphics/graph_grid.h"
#include "graphics/graph_groups.h"
#include "graphics/graph_helpers.h"
#include "graphics/plot_box.h"
#include "graphics/plot_ranges.h"
#include "graphics/plot_scatter.h"
#include "graphics/twoway.h"

namespace {

// Drawing modes of the axes: the whole graph without by(), the whole graph
// of a by() grid with and without Rescale, and a cell with and without.
enum : int { MODE_ALONE = 1, MODE_GRID_RESCALE = 2, MODE_GRID = 3, MODE_CELL_RESCALE = 4, MODE_CELL = 5 };

// Width of the symbol column of a legend entry.
constexpr int LEGEND_SYMBOL_COLS = 570;
constexpr int LEGEND_ENTRIES = 4;
constexpr int LABEL_MAX = 32;

bool title_given(const TwowaySpec* s, int side, int slot) { return s->titles.text[side][slot][0] != 0; }

// The label of y series i (its varlist element) or of x.
char* series_label(char* buffer, int element) { return gph_var_label(buffer, element, LABEL_MAX); }

void set_title(TwowaySpec* s, int side, int slot, const char* text) {
    if (!title_given(s, side, slot)) tok_copy_bounded(s->titles.text[side][slot], text, GPH_TITLE_MAX + 1);
}

}  // namespace

void gph_twoway_default_titles(TwowaySpec* s) {
    char label[LABEL_MAX + 1];
    set_title(s, GPH_SIDE_BOTTOM, 1, series_label(label, s->n));
    int visible = 0, last_visible = -1;
    for (int i = 0; i < s->n; ++i)
        if (s->marker[i].code != GPH_SYMBOL_NONE) {
            ++visible;
            last_visible = i;
        }
    if (visible == 0) s->no_legend = 1;
    if (s->nscales == 1 && visible == 1) {
        s->no_legend = 1;
        set_title(s, GPH_SIDE_LEFT, 0, series_label(label, last_visible));
    }
    if (s->nscales == 2) {
        set_title(s, GPH_SIDE_LEFT, 0, series_label(label, 0));
        if (s->n > 1) set_title(s, GPH_SIDE_RIGHT, 0, series_label(label, 1));
    }
}

namespace {

void twoway_margins(const TwowaySpec* s, GraphMargins* m) {
    gph_margins_init(m);
    m->label_width = s->gap;
    m->present[GPH_SIDE_TOP][0] = !s->no_legend || title_given(s, GPH_SIDE_TOP, 0);
    m->present[GPH_SIDE_TOP][1] = (!s->no_legend && s->n > 2) || title_given(s, GPH_SIDE_TOP, 1);
    for (int side = GPH_SIDE_LEFT; side <= GPH_SIDE_RIGHT; ++side)
        for (int slot = 0; slot < 2; ++slot) m->present[side][slot] = title_given(s, side, slot);
    m->present[GPH_SIDE_BOTTOM][1] = 1;
    if (s->byvar) {
        m->present[GPH_SIDE_BOTTOM][0] = 1;
        return;
    }
    m->present[GPH_SIDE_TOP][3] = m->present[GPH_SIDE_RIGHT][3] = static_cast<unsigned char>(s->box);
    for (int side = 0; side < 4; ++side) {
        m->present[side][4] = 1;
        m->present[side][2] = static_cast<unsigned char>(s->axis[side].has_options);
    }
}

void cell_margins(const TwowaySpec* s, GraphMargins* m) {
    gph_margins_init(m);
    m->label_width = s->gap;
    m->present[GPH_SIDE_TOP][1] = 1;
    m->size[GPH_SIDE_TOP][1] = s->caption_pct;
    m->present[GPH_SIDE_TOP][3] = m->present[GPH_SIDE_RIGHT][3] = static_cast<unsigned char>(s->box);
    for (int side = 0; side < 4; ++side) m->present[side][4] = 1;
    m->present[GPH_SIDE_LEFT][2] = m->present[GPH_SIDE_BOTTOM][2] = m->present[GPH_SIDE_RIGHT][2] = 1;
    m->present[GPH_SIDE_TOP][2] = static_cast<unsigned char>(s->axis[TW_AXIS_T].has_options);
    if (s->Rescale) m->present[GPH_SIDE_TOP][0] = 1;
}

// The legend: up to four series with a visible marker and a pen, two to a
// line in the top title strips.
void draw_legend(const TwowaySpec* s, const GraphMargins* m) {
    int entry = 0;
    for (int i = 0; i < s->n && entry < LEGEND_ENTRIES; ++i) {
        if (s->marker[i].code == GPH_SYMBOL_NONE || s->pen[i] == 0) continue;
        const GraphBox& line = m->box[GPH_SIDE_TOP][entry / 2];
        const int half = (m->box[GPH_SIDE_TOP][0].right - m->box[GPH_SIDE_TOP][0].left) / 2;
        GraphBox e = line;
        e.left = line.left + (entry % 2) * half;
        e.right = e.left + half;
        GraphBox symbol, text;
        gph_region_split(&e, GPH_SIDE_LEFT, LEGEND_SYMBOL_COLS, &symbol, &text);
        if (!s->marker[i].text) {
            gph_pen(s->pen[i]);
            gph_point(gph_align_pick(0, symbol.top, symbol.bottom),
                      gph_align_pick(0, symbol.left, symbol.right), s->marker[i].code);
        }
        char label[LABEL_MAX + 2] = " ";
        series_label(label + 1, i);
        gph_pen(1);
        gph_region_label(&text, label, -1);
        ++entry;
    }
}

// One axis: labels (in a cell without Rescale only on the grid's outer
// sides), tick marks (also in the mirror strip) and grid lines.
void draw_axis(const TwowaySpec* s, const GraphMargins* m, int a, int mode, const GraphBox* mirror) {
    const bool across = a == TW_AXIS_T || a == TW_AXIS_X;
    AxisDraw d;
    d.side = a;
    d.onto = d.grid = &m->data;
    d.label_strip = &m->box[a][2];
    // With oneway the t and r strips hold the rug, not tick marks.
    d.tick_strip = s->oneway && (a == TW_AXIS_T || a == TW_AXIS_R) ? nullptr : &m->box[a][4];
    d.mirror = mirror;
    d.show_labels = mode != MODE_CELL || s->outer[a];
    d.log = s->axis[a].log;
    d.format = across ? s->xfmt : s->yfmt;
    d.value_labels = across ? s->xlabels : s->ylabels;
    gph_axis_draw(&s->axis[a].v, &d);
}

// Titles, legend and axes of the whole graph (whole set) or of a cell.
void draw_axes(TwowaySpec* s, const GraphMargins* m, bool whole) {
    const int mode = whole ? (!s->byvar ? MODE_ALONE : s->Rescale ? MODE_GRID_RESCALE : MODE_GRID)
                           : (s->Rescale ? MODE_CELL_RESCALE : MODE_CELL);
    if (whole) {
        if (s->byvar && !title_given(s, GPH_SIDE_BOTTOM, 0)) {
            char title[GPH_TITLE_MAX + 1], name[51];
            std::snprintf(title, sizeof title, "Graphs by %s", gph_var_title(name, s->byvar, 50));
            tok_copy_bounded(s->titles.text[GPH_SIDE_BOTTOM][0], title, GPH_TITLE_MAX + 1);
        }
        gph_draw_titles(&s->titles, m);
        if (!s->no_legend && !title_given(s, GPH_SIDE_TOP, 0) && !title_given(s, GPH_SIDE_TOP, 1))
            draw_legend(s, m);
    }
    if (mode == MODE_ALONE)
        for (int& o : s->outer) o = 1;
    if (mode == MODE_GRID_RESCALE || mode == MODE_GRID) return;
    const bool mirror = s->axis_mode == 2 && !s->oneway;
    const GraphBox* top = mirror && !s->axis[TW_AXIS_T].has_options ? &m->box[GPH_SIDE_TOP][4] : nullptr;
    const GraphBox* right = mirror && !s->axis[TW_AXIS_R].has_options ? &m->box[GPH_SIDE_RIGHT][4] : nullptr;
    if (s->axis[TW_AXIS_X].has_options) draw_axis(s, m, TW_AXIS_X, mode, top);
    if (s->axis[TW_AXIS_T].has_options) draw_axis(s, m, TW_AXIS_T, mode, nullptr);
    if (s->nscales > 2) return;
    if (s->axis[TW_AXIS_Y].has_options) draw_axis(s, m, TW_AXIS_Y, mode, right);
    if (s->axis[TW_AXIS_R].has_options) draw_axis(s, m, TW_AXIS_R, mode, nullptr);
}

// Ends a begun graph and prints the message of a failed log axis.
int twoway_fail(bool began, int code, int was_open) {
    if (began) gph_end(code, was_open);
    if (code == ERR_NONPOSITIVE) err_report(ERR_NONPOSITIVE);
    return code;
}

// The observation range of each group; the last with totals is all groups.
int find_groups(TwowaySpec* s, GraphGroups* g) {
    const int n = gph_groups_with_total(s->byvar, GPH_MAX_GROUPS, &s->totals, g);
    if (n < 0) return -n;
    // A single group is drawn as a graph without by().
    if (n == 1) s->byvar = 0;
    return 0;
}

// The number of observations of the in-range that can be plotted, in
// s->used, where the ranges are left to each group; 0 or the Break flag's
// value.
int count_plottable(TwowaySpec* s) {
    double ymin[TW_MAX_SERIES], ymax[TW_MAX_SERIES], xmin = 0, xmax = 0;
    return gph_textplot_ranges(g_parsed.first, g_parsed.last, ymin, ymax, &xmin, &xmax, &s->used);
}

// One series in the plotting box; 0 or the Break flag's value.
int draw_series(const TwowaySpec* s, int i, ScatterSpec* sc, double qx[5], double qy[5],
                const GraphMargins* m) {
    sc->yvar = g_parsed.vars[i];
    sc->y2var = i + 1 < s->n ? g_parsed.vars[i + 1] : 0;
    sc->series = i + 1;
    sc->ymin = s->ymin[i];
    sc->ymax = s->ymax[i];
    sc->xmin = s->xmin;
    sc->xmax = s->xmax;
    sc->marker = s->marker[i];
    sc->pen = s->pen[i];
    sc->connect = s->connect[i];
    sc->xlog = static_cast<unsigned char>(s->axis[TW_AXIS_X].log);
    sc->ylog = static_cast<unsigned char>(
        s->axis[s->nscales == 2 && i > 0 ? TW_AXIS_R : TW_AXIS_Y].log);
    if (int rc = gph_scatter(sc)) return rc;
    // The quartile cross and the margin box plots summarise one y variable.
    if (s->rbox && s->n == 1) {
        gph_pen(2);
        if (int rc = gph_quartile_cross(sc, qx, qy)) return rc;
    }
    if (s->box && s->n == 1) {
        gph_pen(2);
        // Each box spans its strip across, and the data box along its
        // values, so that its values sit where the axis puts them.
        ScatterSpec b = *sc;
        b.plot = m->box[GPH_SIDE_RIGHT][3];
        b.plot.top = m->data.top;
        b.plot.bottom = m->data.bottom;
        if (int rc = gph_box_plot(&b, 0, qy)) return rc;
        b.plot = m->box[GPH_SIDE_TOP][3];
        b.plot.left = m->data.left;
        b.plot.right = m->data.right;
        if (int rc = gph_box_plot(&b, 1, qx)) return rc;
    }
    return g_interp.break_flag;
}

void post_results(const GraphBox* gbox, const GraphBox* dbox, const ScatterSpec* sc) {
    res_clear_r_result();
    gph_save_gbox(gbox);
    gph_save_dbox(dbox);
    const struct {
        const char* name;
        double value;
    } r[8] = {{"ymin", sc->ymin}, {"ymax", sc->ymax}, {"xmin", sc->xmin}, {"xmax", sc->xmax},
              {"ay", sc->ay},     {"by", sc->by},     {"ax", sc->ax},     {"bx", sc->bx}};
    for (int k = 0; k < 8; ++k) {
        res_post_r_scalar(r[k].name, r[k].value);
        g_result[k + 1] = r[k].value;
    }
}

}  // namespace

int gph_graph_twoway() {
    GraphBox gbox, caption;
    int bbox_values[7], bbox_given = 0;
    if (int rc = gph_bbox_option(&gbox, &caption, bbox_values, &bbox_given)) return rc;
    TwowaySpec s;
    if (int rc = gph_twoway_options(&s)) return rc;
    GraphGroups groups;
    if (int rc = find_groups(&s, &groups)) return rc;
    if (groups.n == 0) return err_report(ERR_NO_OBS_NOTE);
    const bool several = groups.n > 1;
    const int scan = several && s.Rescale ? count_plottable(&s)
                                          : gph_twoway_ranges(&s, g_parsed.first, g_parsed.last);
    // Nothing to plot is no graph, whatever the axes would make of it.
    if (!s.used && !g_interp.break_flag) return err_report(ERR_NO_OBS_NOTE);
    if (scan) return twoway_fail(false, scan, 0);
    ScatterSpec sc;
    if (int brk = gph_weight_range(&sc, g_parsed.first, g_parsed.last)) return brk;
    gph_twoway_default_titles(&s);

    if (!bbox_given) gph_region_init(&gbox, &caption, GPH_ROWS, GPH_COLS);
    int was_open = 0;
    gph_begin(GPH_ROWS, GPH_COLS, &was_open);
    gph_pen(1);
    GraphMargins whole;
    twoway_margins(&s, &whole);
    gph_margins_apply(&gbox, &whole);
    const GraphBox grid = whole.data;
    draw_axes(&s, &whole, true);

    const int scratch = g_gph_scratch;
    sc.jitter = s.jitter;
    sc.bands = s.bands;
    sc.density = s.density;
    sc.trim = s.trim;
    sc.size = s.psize;
    sc.rug = s.oneway;
    sc.scratch = scratch;
    GraphMargins cell_m;
    GraphBox plot = whole.data;
    for (int g = 0; g < groups.n; ++g) {
        const int first = s.accumulate ? groups.starts[0] : groups.starts[g];
        const int last = groups.ends[g];
        const GraphMargins* m = &whole;
        if (several) {
            GraphBox cell;
            gph_grid_cell(g + 1, groups.n, s.totals, &grid, &cell, s.outer);
            cell_margins(&s, &cell_m);
            gph_margins_apply(&cell, &cell_m);
            m = &cell_m;
            char text[GPH_CAPTION_SIZE] = "Total";
            if (!(s.totals && g == groups.n - 1))
                gph_by_caption(text, s.byvar, groups.starts[g], s.by_labels != nullptr);
            gph_pen(1);
            gph_region_label(&m->box[GPH_SIDE_TOP][1], text, -1);
            if (s.Rescale)
                if (int rc = gph_twoway_ranges(&s, first, last)) return twoway_fail(true, rc, was_open);
            draw_axes(&s, m, false);
        }
        plot = m->data;
        gph_region_scale_text(&plot, s.marker_text_pct);
        sc.plot = plot;
        sc.rug_rows[0] = m->box[GPH_SIDE_TOP][4].top;
        sc.rug_rows[1] = m->box[GPH_SIDE_TOP][4].bottom;
        sc.rug_cols[0] = m->box[GPH_SIDE_RIGHT][4].left;
        sc.rug_cols[1] = m->box[GPH_SIDE_RIGHT][4].right;
        gph_frame_lines(&m->plot, s.axis_mode);
        sc.first = first;
        sc.last = last;
        sc.xvar = s.xvar;
        sc.sort_index = 0;
        if (s.sort) {
            if (int rc = gph_sort_index(s.xvar, scratch, first, last, s.rbox ? g_parsed.vars[0] : 0))
                return twoway_fail(true, rc, was_open);
            sc.sort_index = scratch;
        }
        double qx[5] = {MISSING}, qy[5] = {MISSING};
        for (int i = 0; i < s.n; ++i)
            if (int rc = draw_series(&s, i, &sc, qx, qy, m)) return twoway_fail(true, rc, was_open);
    }
    gph_end(0, was_open);
    post_results(&gbox, &plot, &sc);
    return g_interp.break_flag;
}
