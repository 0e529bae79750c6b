// graph, bar: bar charts of the sums or means of one to six variables by
// group, side by side or stacked.
#include <cmath>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "graphics/family_chart.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "graphics/graph_cmd_util.h"
#include "graphics/graph_families.h"
#include "graphics/graph_helpers.h"
#include "graphics/plot_options.h"
#include "graphics/plot_scatter.h"
#include "graphics/weight_sums.h"
#include "engine/front_end.h"

namespace {

struct BarSpec {
    ChartSpec c;
    int means = 0, stack = 0;
    int shades[CHART_MAX_VARS] = {2, 0, 3, 1, 2, 0};
    double values[CHART_MAX_ITEMS] = {};
};

int read_options(BarSpec* s) {
    if (int rc = gph_chart_options_head(&s->c)) return rc;
    s->means = syn_opt_present("means", 1, 0);
    if (!s->means && s->c.nvars > 1) s->stack = syn_opt_present("stack", 2, 0);
    if (int rc = gph_shading_option(2, s->c.nvars, s->shades)) return rc;
    return gph_chart_options_tail(&s->c, 1);
}

// The weighted sum (or mean) of var over first..last; used counts the
// observations that entered. 0, the Break flag's value, or ERR_OVERFLOW
// when the sum is beyond the largest double. A mean without any valid
// weight is 0.
int bar_value(int means, int var, int first, int last, double* out, int* used) {
    // The sum and the sum of the weights under one scale: a mean is their
    // ratio, which the scale leaves alone.
    double sums[2];
    GphSums s(sums, 2);
    ExpWalk walk(first, last, false);
    for (int i = first; i <= last; ++i) {
        if (sys_poll_step()) return g_interp.break_flag;
        if (!walk.next(i, nullptr)) continue;
        const double x = dat_get_num(var, i);
        if (is_missing(x)) continue;
        double w = 1;
        if (!gph_obs_weight(i, &w)) continue;
        s.add(0, w, x);
        s.add(1, w);
        ++*used;
    }
    *out = !means ? s.plain(0) : sums[1] > 0 ? sums[0] / sums[1] : 0;
    return std::isinf(*out) ? ERR_OVERFLOW : 0;
}

void widen(ChartSpec* c, double v) {
    if (v < c->ymin) c->ymin = v;
    if (v > c->ymax) c->ymax = v;
}

// The height of every bar and the y range; 0, the Break flag's value,
// ERR_OVERFLOW when a bar or a stack is beyond the largest double, or
// ERR_NO_OBS_NOTE when no observation entered any bar.
int bar_values(BarSpec* s) {
    ChartSpec& c = s->c;
    int used = 0;
    c.ymin = MISSING;
    c.ymax = -MISSING;
    for (int g = 0; g < c.ngroups; ++g) {
        double pos = 0, neg = 0;
        for (int k = 0; k < c.nvars; ++k) {
            double v = 0;
            if (int rc = bar_value(s->means, c.vars[k], gph_chart_first(&c, g), c.groups.ends[g], &v, &used))
                return rc;
            if (s->stack) {
                double& run = v < 0 ? neg : pos;
                run += v;
                if (std::isinf(run)) return ERR_OVERFLOW;
                widen(&c, run);
            } else {
                widen(&c, v);
            }
            s->values[g * c.nvars + k] = v;
        }
    }
    return used ? 0 : ERR_NO_OBS_NOTE;
}

// The range takes in 0 unless yscale() fixes that end.
void axis_setup(ChartSpec* c) {
    const bool lo_free = c->y.scale_count == 0 || is_missing(c->y.scale[0]);
    const bool hi_free = c->y.scale_count == 0 || is_missing(c->y.scale[1]);
    if (c->ymin > 0 && lo_free) c->ymin = 0;
    if (c->ymax < 0 && hi_free) c->ymax = 0;
    gph_chart_axis_setup(c);
}

void legend_symbol(const ChartSpec* c, int k, const GraphBox* strip, void* ctx) {
    const BarSpec* s = static_cast<const BarSpec*>(ctx);
    gph_pen(c->pens[k]);
    gph_box(strip->top, strip->left, strip->bottom, strip->right, s->shades[k]);
}

int draw_bars(const BarSpec* s, const GraphMargins* m, double base, int base_row) {
    const ChartSpec& c = s->c;
    const GraphBox& plot = m->plot;
    const int W = (plot.right - plot.left) / c.ngroups;
    const int n = s->stack ? 1 : c.nvars;
    const int b = num_scale_round(W, 2, 2 * n + 1);
    int left = plot.left;
    for (int g = 0; g < c.ngroups; ++g) {
        gph_chart_caption(&c, m, g, left, left + W);
        int x = left + b / 4;
        double pos = base, neg = base;
        for (int k = 0; k < c.nvars; ++k) {
            win_gph_tick();
            if (g_interp.break_flag) return g_interp.break_flag;
            if (k > 0 && !s->stack) x += b;
            const double v = s->values[g * c.nvars + k];
            int from = base_row, to = gph_chart_row(&c, v);
            if (s->stack) {
                double& run = v < 0 ? neg : pos;
                from = gph_chart_row(&c, run);
                run += v;
                to = gph_chart_row(&c, run);
            }
            gph_pen(c.pens[k]);
            gph_box(to < from ? to : from, x, to < from ? from : to, x + b, s->shades[k]);
        }
        left += W;
    }
    return 0;
}

void post_results(const ChartSpec& c, const GraphBox& gbox, const GraphBox& dbox) {
    res_clear_r_result();
    gph_save_gbox(&gbox);
    gph_save_dbox(&dbox);
    // The map of y onto the data box's rows (the bars themselves stand on
    // the plot box's bottom edge, below it).
    double ay = 0, by = 0;
    gph_axis_map(c.ymin, c.ymax, dbox.bottom, dbox.top, &ay, &by);
    const struct {
        const char* name;
        double value;
    } r[8] = {{"ymin", c.ymin}, {"ymax", c.ymax}, {"xmin", 0},
              {"xmax", 1},      {"ay", ay},       {"by", by},
              {"ax", static_cast<double>(dbox.right - dbox.left)}, {"bx", static_cast<double>(dbox.left)}};
    for (int k = 0; k < 8; ++k) {
        res_post_r_scalar(r[k].name, r[k].value);
        g_result[k + 1] = r[k].value;
    }
}

}  // namespace

int gph_graph_bar() {
    GraphBox gbox, caption;
    int bbox_values[7], bbox_given = 0;
    if (int rc = gph_bbox_option(&gbox, &caption, bbox_values, &bbox_given)) return rc;
    BarSpec s;
    if (int rc = read_options(&s)) return rc;
    ChartSpec& c = s.c;
    if (int rc = gph_chart_groups(&c)) return rc < 0 ? 0 : rc;
    if (int rc = bar_values(&s)) return err_report(rc);
    axis_setup(&c);

    if (!bbox_given) gph_region_init(&gbox, &caption, GPH_ROWS, GPH_COLS);
    GraphMargins m;
    gph_chart_margins(&c, &gbox, &m);
    m.plot.top = m.data.top;
    int was_open = 0;
    gph_begin(GPH_ROWS, GPH_COLS, &was_open);
    // The bars stand on the plot box's bottom edge, where the axis line is.
    gph_axis_map(c.ymin, c.ymax, m.plot.bottom, m.plot.top, &c.ay, &c.by);
    c.row0 = m.plot.bottom;
    const double base = c.ymin > 0 ? c.ymin : c.ymax < 0 ? c.ymax : 0;
    const int base_row = c.ymin >= 0 ? m.plot.bottom : c.ymax <= 0 ? m.plot.top : gph_chart_row(&c, 0);
    if (c.axis) {
        gph_pen(1);
        gph_line(m.plot.top, m.plot.left, m.plot.bottom, m.plot.left, 2);
        gph_line(base_row, m.plot.left, base_row, m.plot.right, 2);
    }
    gph_chart_annotate(&c, &m, &m.plot, legend_symbol, &s);
    if (int rc = draw_bars(&s, &m, base, base_row)) return gph_end(rc, was_open);
    gph_end(0, was_open);
    post_results(c, gbox, m.data);
    return g_interp.break_flag;
}
