// graph, box: box plots of one to six variables, side by side by group.
#include <algorithm>
#include <cmath>
#include <limits>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "graphics/graph_cmd_util.h"
#include "graphics/graph_families.h"
#include "graphics/graph_helpers.h"
#include "graphics/family_chart.h"
#include "graphics/plot_box.h"
#include "graphics/plot_options.h"
#include "graphics/plot_scatter.h"
#include "graphics/weight_sums.h"
#include "engine/front_end.h"

namespace {

struct BoxSpec {
    ChartSpec c;
    int vwidth = 0, root = 0, jitter = 0;
    int point_pct = 50;              // text markers of outside values
    int trim = 8;
    GraphMarker symbol;
    double weights[CHART_MAX_ITEMS] = {};
    int widths[CHART_MAX_ITEMS] = {};
    unsigned char empty[CHART_MAX_ITEMS] = {};
    double stats[CHART_MAX_ITEMS][5] = {};   // a missing first value: not yet formed
};

int read_options(BoxSpec* s) {
    if (int rc = gph_chart_options_head(&s->c)) return rc;
    s->vwidth = syn_opt_present("vwidth", 1, 0);
    if (s->vwidth) s->root = syn_opt_present("root", 1, 0);
    s->jitter = syn_opt_present("jitter", 1, 0);
    s->symbol.code = 1;   // O
    if (int rc = gph_symbol_option(1, 1, &s->symbol)) return rc;
    if (int rc = gph_trim_option(&s->trim, 2)) return rc;
    if (int rc = gph_size_option(&s->point_pct, 'p', 2, 50)) return rc;
    return gph_chart_options_tail(&s->c, 2);
}

void widen(ChartSpec* c, double v) {
    if (v < c->ymin) c->ymin = v;
    if (v > c->ymax) c->ymax = v;
}

// The weighted count of every box, the y range of the values, the boxes'
// widths and, with invisible outside values, their summaries. 0, the Break
// flag's value, ERR_NO_OBS_NOTE, or a sort's return code.
int box_stats(BoxSpec* s) {
    ChartSpec& c = s->c;
    const int nv = c.nvars, ng = c.ngroups;
    c.ymin = MISSING;
    c.ymax = -MISSING;
    const int real = c.totals ? ng - 1 : ng;
    // The boxes' weights under one scale: their widths are ratios.
    GphSums weights(s->weights, ng * nv);
    double heaviest = 0;
    for (int g = 0; g < real; ++g) {
        ExpWalk walk(c.groups.starts[g], c.groups.ends[g], false);
        for (int i = c.groups.starts[g]; i <= c.groups.ends[g]; ++i) {
            if (sys_poll_step()) return g_interp.break_flag;
            if (!walk.next(i, nullptr)) continue;
            double w = 1;
            if (!gph_obs_weight(i, &w)) continue;
            if (w > heaviest) heaviest = w;
            for (int k = 0; k < nv; ++k) {
                const double v = dat_get_num(c.vars[k], i);
                if (is_missing(v)) continue;
                widen(&c, v);
                weights.add(g * nv + k, w);
            }
        }
    }
    // Each box's weight in units of the heaviest observation's, the ratio
    // of its exact sum to that weight rounded once: equal weights, whatever
    // they are, give every box its count, and so the widths of no weights.
    // (A ratio below the smallest double keeps its box from being empty.)
    // Frequency weights count observations already: their sums are the
    // counts of the expanded data, and are kept as they are, so that the
    // boxes are drawn as the expanded data draw them; only sums that had
    // to be scaled, of no data that could be expanded, take the unit.
    const bool counts = g_parsed.wkind == WGT_FWEIGHT && weights.scale() == 0;
    if (heaviest > 0 && !counts) {
        const double unit = weights.term(heaviest), least = std::numeric_limits<double>::denorm_min();
        for (int b = 0; b < real * nv; ++b)
            if (s->weights[b] != 0) s->weights[b] = std::max(num_sum_over(weights.exact(b), unit), least);
    }
    if (c.totals)
        for (int g = 0; g < real; ++g)
            for (int k = 0; k < nv; ++k) s->weights[real * nv + k] += s->weights[g * nv + k];
    if (c.accumulate)
        for (int g = 1; g < ng; ++g)
            for (int k = 0; k < nv; ++k) s->weights[g * nv + k] += s->weights[(g - 1) * nv + k];
    const int n = ng * nv;
    int nonempty = 0;
    double sum = 0;
    for (int b = 0; b < n; ++b) {
        s->empty[b] = s->weights[b] == 0;
        if (s->empty[b]) continue;
        if (s->root) s->weights[b] = std::sqrt(s->weights[b]);
        ++nonempty;
        sum += s->weights[b];
    }
    if (nonempty == 0) return ERR_NO_OBS_NOTE;
    // A width is at most 100 times the number of boxes, as no box weighs
    // more than all of them; the bound also holds the width in an int when
    // rounding or a mean below the smallest double says otherwise.
    const double mean = sum / (100.0 * nonempty);
    const double widest = 100.0 * nonempty;
    for (int b = 0; b < n; ++b) {
        const double r = s->weights[b] / mean;
        s->widths[b] = s->empty[b] || !s->vwidth ? 100 : static_cast<int>(r < widest ? r : widest);
    }
    for (auto& q : s->stats) q[0] = MISSING;
    if (s->symbol.code != GPH_SYMBOL_NONE || s->symbol.text) return 0;

    // Without outside values the range is that of the whiskers.
    c.ymin = MISSING;
    c.ymax = -MISSING;
    for (int g = 0; g < ng; ++g) {
        for (int k = 0; k < nv; ++k) {
            const int b = g * nv + k;
            if (s->empty[b]) continue;
            const int var = c.vars[k];
            if (int rc = gph_sort_index(var, g_gph_scratch, c.groups.starts[g], c.groups.ends[g], 0)) return rc;
            if (g_interp.break_flag) return g_interp.break_flag;
            if (gph_box_quantiles(c.groups.starts[g], var, g_gph_scratch, s->stats[b])) {
                if (g_interp.break_flag) return g_interp.break_flag;
                s->empty[b] = 1;
                s->stats[b][0] = MISSING;
                continue;
            }
            widen(&c, s->stats[b][0]);
            widen(&c, s->stats[b][4]);
        }
    }
    return c.ymin == MISSING ? ERR_NO_OBS_NOTE : 0;
}

// A legend entry: the box plot of 0, 25, 50, 75, 100 in the variable's pen.
void legend_symbol(const ChartSpec* c, int k, const GraphBox* strip, void*) {
    ScatterSpec sp;
    sp.plot = *strip;
    sp.ymin = 0;
    sp.ymax = 100;
    double q[5] = {0, 25, 50, 75, 100};
    gph_pen(c->pens[k]);
    gph_box_plot(&sp, 0, q);
}

// The values of the box's range beyond its adjacent values, at the middle
// of its strip. 0, or the Break flag's value.
int box_outside(const BoxSpec* s, const ScatterSpec* sp, const double q[5]) {
    if (!s->symbol.text && s->symbol.code == GPH_SYMBOL_NONE) return 0;
    gph_text_size(sp->plot.char_h, sp->plot.char_w);
    const int col = gph_align_pick(0, sp->plot.left, sp->plot.right);
    ExpWalk walk(sp->first, sp->last, false);
    for (int i = sp->first; i <= sp->last; ++i) {
        win_gph_tick();
        if (g_interp.break_flag) return g_interp.break_flag;
        const double v = dat_get_num(sp->yvar, i);
        if (is_missing(v) || (v <= q[4] && v >= q[0])) continue;
        if (!walk.next(i, nullptr)) continue;
        double w = 1;
        if (!gph_obs_weight(i, &w)) continue;
        ScatterPoint p;
        p.obs = i;
        p.y = v;
        gph_marker_at(sp, &p, gph_chart_row(&s->c, v), col);
    }
    return 0;
}

// The groups left to right, each with its caption and boxes. 0, the Break
// flag's value, or 1 when a box could not be drawn.
int draw_boxes(BoxSpec* s, const GraphMargins* m) {
    const ChartSpec& c = s->c;
    const int nv = c.nvars;
    const GraphBox& data = m->data;
    const int W = (data.right - data.left) / c.ngroups;
    const int l = nv == 1 ? 1 : 2;
    const int u = num_scale_round(W, 2, 2 * nv + l);
    const int h = l * u / 2;
    const int W2 = W - h;
    const int gap = nv == 1 ? 0 : num_scale_round(u, 1, 5);
    const int u2 = u - gap;
    const int half = gap / 2;
    int left = data.left;
    for (int g = 0; g < c.ngroups; ++g) {
        int sum = 0;
        for (int k = 0; k < nv; ++k) sum += s->widths[g * nv + k];
        const int right = left + num_scale_round(W2, sum / nv, 100) + h;
        gph_chart_caption(&c, m, g, left, right);
        int x = left + h / 2;
        for (int k = 0; k < nv; ++k) {
            win_gph_tick();
            if (g_interp.break_flag) return g_interp.break_flag;
            const int b = g * nv + k;
            x += half;
            const int bw = num_scale_round(u2, s->widths[b], 100);
            if (bw > 0) {
                if (!s->empty[b]) {
                    ScatterSpec sp;
                    sp.ymin = c.ymin;
                    sp.ymax = c.ymax;
                    sp.plot = data;
                    sp.plot.left = x;
                    sp.plot.right = x + bw;
                    gph_region_scale_text(&sp.plot, s->point_pct);
                    sp.yvar = sp.xvar = c.vars[k];
                    sp.first = gph_chart_first(&c, g);
                    sp.last = c.groups.ends[g];
                    sp.marker = s->symbol;
                    sp.trim = s->trim;
                    sp.scratch = g_gph_scratch;
                    gph_pen(c.pens[k]);
                    if (gph_box_plot(&sp, 0, s->stats[b]) != 0) return g_interp.break_flag ? g_interp.break_flag : 1;
                    if (s->stats[b][0] != MISSING)
                        if (int rc = box_outside(s, &sp, s->stats[b])) return rc;
                }
                x += bw;
            }
            x += half;
        }
        left = right;
    }
    return 0;
}

}  // namespace

int gph_graph_box() {
    GraphBox gbox, caption;
    int bbox_values[7], bbox_given = 0;
    if (int rc = gph_bbox_option(&gbox, &caption, bbox_values, &bbox_given)) return rc;
    BoxSpec s;
    if (int rc = read_options(&s)) return rc;
    ChartSpec& c = s.c;
    if (int rc = gph_chart_groups(&c)) return rc < 0 ? 0 : rc;
    if (int rc = box_stats(&s)) return err_report(rc);
    gph_chart_axis_setup(&c);

    if (!bbox_given) gph_region_init(&gbox, &caption, GPH_ROWS, GPH_COLS);
    GraphMargins m;
    gph_chart_margins(&c, &gbox, &m);
    m.data.left = m.plot.left;
    m.data.right = m.plot.right;
    int was_open = 0;
    gph_begin(GPH_ROWS, GPH_COLS, &was_open);
    gph_axis_map(c.ymin, c.ymax, m.data.bottom, m.data.top, &c.ay, &c.by);
    c.row0 = m.data.bottom;
    if (c.axis) {
        gph_pen(1);
        gph_line(m.data.top, m.plot.left, m.plot.bottom, m.plot.left, 2);
        gph_line(m.plot.bottom, m.plot.left, m.plot.bottom, m.plot.right, 2);
    }
    gph_chart_annotate(&c, &m, &m.data, legend_symbol, nullptr);
    if (int rc = draw_boxes(&s, &m)) return gph_end(rc, was_open);
    gph_end(0, was_open);
    gph_chart_post(&c, &gbox);
    return g_interp.break_flag;
}
