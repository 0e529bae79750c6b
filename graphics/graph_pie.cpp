// Pie charts: one slice per variable in proportion to its sum, a pie per group.
#include <cmath>
#include <cstdio>
#include <vector>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "graphics/graph_chart.h"
#include "graphics/graph_cmd_opts.h"
#include "graphics/graph_cmd_util.h"
#include "graphics/graph_families.h"
#include "graphics/graph_groups.h"
#include "graphics/graph_helpers.h"
#include "graphics/plot_options.h"
#include "graphics/plot_scatter.h"
#include "engine/front_end.h"

namespace {

constexpr int MAX_SLICES = 16;
constexpr int MAX_GROUPS = 64;

struct PieSpec {
    int totals = 0;
    int by = 0;
    int accumulate = 0;
    int caption_size = 90;
    int drawable = 0;
    int shades[MAX_SLICES] = {};
    int pens[MAX_SLICES] = {};
    double fractions[MAX_SLICES] = {};
    GraphTitles titles;
    GraphBox area, legend;
};

int nslices() { return g_parsed.nvars; }

int pie_options(PieSpec* s) {
    const int n = nslices();
    s->by = gph_by_option();
    if (s->by < 0) return -s->by;
    if (s->by) {
        s->accumulate = syn_opt_present("accumulate", 2, 0);
        s->totals = syn_opt_present("totals", 1, 0);
        if (int rc = gph_size_option(&s->caption_size, 'b', 1, 90)) return rc;
    }
    if (int rc = gph_title_options(&s->titles)) return rc;
    if (int rc = gph_pen_option(1, n, s->pens)) return rc;
    static const int default_shades[4] = {2, 0, 3, 1};
    for (int i = 0; i < n; ++i) s->shades[i] = default_shades[i % 4];
    return gph_shading_option(2, n, s->shades);
}

// Every term w x is held below 2^TERM_BITS, so that the sums of all the
// observations of all the slices (fewer than 2^60 terms), and their total,
// stay finite.
constexpr int TERM_BITS = 960;

// The slices' weighted sums, each held as sum x 2^-scale with one scale for
// all, so that values near the largest a double holds add up without
// overflowing; a pie shows only their ratios, which the scale leaves alone.
// The scale stays 0, and the sums are the plain sums to the last bit, until
// a term reaches 2^TERM_BITS; then every sum is scaled down by a power of
// two, which is exact except in the subnormal range.
struct PieSums {
    double v[MAX_SLICES] = {};
    int scale = 0;

    void add(int k, double w, double x) {
        // Such terms need no scaling (and a value read from a file that is
        // not a number has no exponent to scale by).
        if (x == 0 || !std::isfinite(x)) {
            v[k] += w * x;
            return;
        }
        // |w x| < 2^(ew + ex + 2): the significands multiply to less than 4.
        const int ew = std::ilogb(w), ex = std::ilogb(x);
        const int need = ew + ex + 2 - TERM_BITS;
        if (need > scale) {
            for (double& sum : v) sum = std::ldexp(sum, scale - need);
            scale = need;
        }
        v[k] += scale == 0 ? w * x
                           : std::ldexp(std::ldexp(w, -ew) * std::ldexp(x, -ex), ew + ex - scale);
    }
};

// The weighted sums of observations first..last and, when they total more
// than 0, each variable's share; the Break flag's value or 0.
int pie_shares(PieSpec* s, int first, int last) {
    const int n = nslices();
    PieSums sums;
    ExpWalk w(first, last, false);
    for (int i = first; i <= last; ++i) {
        if (sys_poll_step()) return g_interp.break_flag;
        if (!w.next(i, nullptr)) continue;
        double wt = 1;
        if (!gph_obs_weight(i, &wt)) continue;
        for (int k = 0; k < n; ++k) {
            const double x = dat_get_num(g_parsed.vars[k], i);
            if (!is_missing(x)) sums.add(k, wt, x);
        }
    }
    double total = 0;
    for (int k = 0; k < n; ++k) total += sums.v[k];
    s->drawable = total > 0;
    for (int k = 0; k < n; ++k) s->fractions[k] = s->drawable ? sums.v[k] / total : sums.v[k];
    return 0;
}

// The angle a slice that begins at start ends at: start plus its share of
// a turn, truncated. Negative values among the slices can give shares far
// outside 0..1 (the total a small difference of large sums), even infinite
// ones; the angle then stops at +-2^30, so that it converts to an int and
// the difference of two angles, which the drawing takes, fits one too.
int slice_end(int start, double share) {
    constexpr double LIMIT = 1 << 30;
    const double end = start + std::trunc(GPH_TURN * share);
    if (end >= LIMIT) return static_cast<int>(LIMIT);
    if (end <= -LIMIT) return -static_cast<int>(LIMIT);
    return static_cast<int>(end);
}

void pie_legend(PieSpec* s, const GraphMargins& m) {
    gph_draw_titles(&s->titles, &m);
    for (int k = 0; k < nslices(); ++k) {
        GraphBox entry, swatch, text;
        gph_legend_entry(&s->legend, &entry);
        gph_region_split(&entry, GPH_SIDE_LEFT, 570, &swatch, &text);
        gph_pen(s->pens[k]);
        gph_box(swatch.top, swatch.left, swatch.bottom, swatch.right, s->shades[k]);
        char label[33];
        gph_var_label(label, k, 32);
        char line[64];
        std::snprintf(line, sizeof line, " %s%% %s", out_format_num("%3.0f", 100 * s->fractions[k]),
                      label);
        gph_pen(1);
        gph_region_label(&text, line, -1);
    }
}

int pie_draw(const PieSpec* s, const GraphBox* box) {
    const int row = box->top / 2 + box->bottom / 2;
    const int col = box->left / 2 + box->right / 2;
    const int radius = num_scale_round(box->right - box->left, 3, 8);
    gph_pen(2);
    if (!s->drawable) return 0;
    const int n = nslices();
    int start = 0;
    for (int k = 0; k < n; ++k) {
        // Negative shares are drawn as they come: the slice runs backwards.
        const int end = k == n - 1 ? GPH_TURN : slice_end(start, s->fractions[k]);
        win_gph_tick();
        if (g_interp.break_flag) return g_interp.break_flag;
        // A slice of no share has nothing to draw; its record would read as
        // the whole disc (a sector whose radials coincide).
        if (end == start) continue;
        gph_pen(s->pens[k]);
        gph_pie(row, col, radius, start, end, s->shades[k]);
        start = end;
    }
    return 0;
}

int draw_groups(PieSpec* s, const GraphGroups& groups) {
    const int n = groups.n;
    const std::vector<int>& starts = groups.starts;
    const std::vector<int>& ends = groups.ends;
    for (int g = 0; g < n; ++g) {
        GraphBox box = s->area;
        if (n > 1) {
            char caption[GPH_CAPTION_SIZE] = "Total";
            if (!(s->totals && g == n - 1)) gph_by_caption(caption, s->by, starts[g], 0);
            gph_chart_cell(g + 1, n, s->totals, &s->area, s->caption_size, caption, &box);
        }
        const int first = s->accumulate ? starts[0] : starts[g];
        if (int rc = pie_shares(s, first, ends[g])) return rc;
        if (int rc = pie_draw(s, &box)) return rc;
    }
    return 0;
}

}  // namespace

int gph_graph_pie() {
    GraphBox graph, footer;
    int bbox[7], given = 0;
    if (int rc = gph_bbox_option(&graph, &footer, bbox, &given)) return rc;
    if (nslices() < 2) return err_report(ERR_TOO_FEW_VARS);
    if (nslices() > MAX_SLICES) return err_report(ERR_TOO_MANY_VARS);
    PieSpec s;
    if (int rc = pie_options(&s)) return rc;
    if (int rc = syn_opts_check()) return rc;

    GraphGroups groups;
    const int n = gph_groups_with_total(s.by, MAX_GROUPS, &s.totals, &groups);
    if (n < 0) return -n;
    if (n == 0) return err_report(ERR_NO_OBS_NOTE);
    if (!given) gph_region_init(&graph, &footer, GPH_ROWS, GPH_COLS);
    GraphMargins m;
    gph_chart_margins(&s.titles, &graph, &m, &s.area, &s.legend);

    if (int rc = pie_shares(&s, g_parsed.first, g_parsed.last)) return rc;
    if (!s.drawable) return err_report(ERR_NO_OBS_NOTE);

    int was_open = 0;
    gph_begin(GPH_ROWS, GPH_COLS, &was_open);
    pie_legend(&s, m);
    const int rc = draw_groups(&s, groups);
    if (rc) return gph_end(rc, was_open);
    gph_end(0, was_open);
    res_clear_r_result();
    gph_save_gbox(&graph);
    return g_interp.break_flag;
}
