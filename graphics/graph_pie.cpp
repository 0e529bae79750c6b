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
#include "engine/output.h"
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
#include "graphics/weight_sums.h"
#include "engine/front_end.h"

namespace {

constexpr int MAX_SLICES = 16;
// A slice that sums to less than 0.
constexpr int ERR_PIE_NEGATIVE = 459;
constexpr int MAX_GROUPS = 64;

struct PieSpec {
    int totals = 0;
    int by = 0;
    int accumulate = 0;
    int caption_size = 90;
    int shades[MAX_SLICES] = {};
    int pens[MAX_SLICES] = {};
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

// The slices' shares of one pie.
struct PieShares {
    int drawable = 0;                // the sums total more than 0
    double fractions[MAX_SLICES] = {};
};

// The weighted sums of observations first..last and, when they total more
// than 0, each variable's share. 0, the Break flag's value, or 459 after
// its message when the sums total more than 0 and a slice sums to less
// than 0: a pie shows parts of a whole, and a negative part has no sector
// (its share would run the slices backwards and past a full turn). Sums
// that total 0 or less make no pie at all, whatever their signs.
// caption_obs names the group in the message (0 for the whole sample).
int pie_shares(PieShares* p, int first, int last, int by, int caption_obs) {
    const int n = nslices();
    // Held under one scale, so that values near the largest a double holds
    // add up without overflowing; the shares are ratios, which it leaves.
    double v[MAX_SLICES];
    GphSums sums(v, n);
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
    for (int k = 0; k < n; ++k) total += sums.held(k);
    p->drawable = total > 0;
    for (int k = 0; k < n && p->drawable; ++k) {
        if (!(sums.held(k) < 0)) continue;
        char name[33];
        gph_var_label(name, k, 32);
        char where[GPH_CAPTION_SIZE] = "";
        if (caption_obs) gph_by_caption(where, by, caption_obs, 0);
        out_styled_printf(STYLE_ERROR, "%s sums to less than 0%s%s; a pie has no negative slices\n",
                          tok_trim_blanks(name), caption_obs ? " where " : "", where);
        return ERR_PIE_NEGATIVE;
    }
    for (int k = 0; k < n; ++k) p->fractions[k] = p->drawable ? sums.held(k) / total : sums.held(k);
    return 0;
}

// The angle a slice that begins at start ends at: start plus its share of
// a turn, truncated. Shares lie in 0..1, but for a value read from a file
// that is infinite, which makes them not a number; such a slice stays 0.
int slice_end(int start, double share) {
    const double f = share > 1 ? 1 : share > 0 ? share : 0;
    return start + static_cast<int>(GPH_TURN * f);
}

void pie_legend(PieSpec* s, const PieShares& whole, const GraphMargins& m) {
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
        std::snprintf(line, sizeof line, " %s%% %s", out_format_num("%3.0f", 100 * whole.fractions[k]),
                      label);
        gph_pen(1);
        gph_region_label(&text, line, -1);
    }
}

int pie_draw(const PieSpec* s, const PieShares& p, const GraphBox* box) {
    const int row = box->top / 2 + box->bottom / 2;
    const int col = box->left / 2 + box->right / 2;
    const int radius = num_scale_round(box->right - box->left, 3, 8);
    gph_pen(2);
    if (!p.drawable) return 0;
    const int n = nslices();
    int start = 0;
    for (int k = 0; k < n; ++k) {
        const int end = k == n - 1 ? GPH_TURN : slice_end(start, p.fractions[k]);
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

// The shares of every group's pie; 0, the Break flag's value or 459.
int group_shares(const PieSpec* s, const GraphGroups& groups, std::vector<PieShares>* out) {
    out->resize(groups.n);
    for (int g = 0; g < groups.n; ++g) {
        const int first = s->accumulate ? groups.starts[0] : groups.starts[g];
        const bool total = s->totals && g == groups.n - 1;
        if (int rc = pie_shares(&(*out)[g], first, groups.ends[g], s->by, total ? 0 : groups.starts[g]))
            return rc;
    }
    return 0;
}

int draw_groups(const PieSpec* s, const GraphGroups& groups, const std::vector<PieShares>& shares) {
    const int n = groups.n;
    const std::vector<int>& starts = groups.starts;
    for (int g = 0; g < n; ++g) {
        GraphBox box = s->area;
        if (n > 1) {
            char caption[GPH_CAPTION_SIZE] = "Total";
            if (!(s->totals && g == n - 1)) gph_by_caption(caption, s->by, starts[g], 0);
            gph_chart_cell(g + 1, n, s->totals, &s->area, s->caption_size, caption, &box);
        }
        if (int rc = pie_draw(s, shares[g], &box)) return rc;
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

    // Every pie's shares are known, and every slice checked, before
    // anything is drawn.
    PieShares whole;
    if (int rc = pie_shares(&whole, g_parsed.first, g_parsed.last, s.by, 0)) return rc;
    if (!whole.drawable) return err_report(ERR_NO_OBS_NOTE);
    std::vector<PieShares> shares;
    if (int rc = group_shares(&s, groups, &shares)) return rc;

    int was_open = 0;
    gph_begin(GPH_ROWS, GPH_COLS, &was_open);
    pie_legend(&s, whole, m);
    const int rc = draw_groups(&s, groups, shares);
    if (rc) return gph_end(rc, was_open);
    gph_end(0, was_open);
    res_clear_r_result();
    gph_save_gbox(&graph);
    return g_interp.break_flag;
}
