// graph, oneway: each variable as a strip of bars at its values, by group.
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/variables.h"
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
#include "graphics/graph_cmd_opts.h"
#include "graphics/graph_cmd_util.h"
#include "graphics/graph_families.h"
#include "graphics/graph_groups.h"
#include "graphics/graph_helpers.h"
#include "graphics/graph_margins.h"
#include "graphics/plot_box.h"
#include "graphics/plot_options.h"
#include "graphics/plot_scatter.h"
#include "graphics/weight_sums.h"
#include "engine/front_end.h"

namespace {

// Stacks one band per variable and group down the plot box, each with a strip of bars or jittered
// dots at the data values, a caption line and, on request, a box plot. Options and groups are
// settled first, then a pass over the whole sample finds the common range and shows whether there
// is anything to draw. OnewayState carries the rest: its spec holds the variable, observations and
// range of the series in hand, and counter picks the band. A series needs its range and weight
// total before its labels and points are drawn.
constexpr int ONEWAY_MAX_VARS = 20;
constexpr int MAX_GROUPS = 52;
// Bounds variables times groups: 20 variables leave room for 3 groups, while 2 variables in 31
// groups make 62 series and are refused.
constexpr int MAX_SERIES = 60;
// Half-width of a jittered dot.
constexpr int DOT_SIZE = 166;
constexpr int CAPTION_MAX = 40;

struct OnewayState {
    int nseries = 0;
    int counter = 0;
    int rescale = 0;       // during the common range pass: 1 first variable, 2 the others
    int by = 0;
    int box = 0;
    int jitter = 0;
    int pens[ONEWAY_MAX_VARS] = {};
    double wtotal = 0;     // held at the power-of-two scale wscale
    int wscale = 0;
    ScatterSpec spec;
    GraphBox plot;
    GraphBox box_strip, point_strip, label_strip;
    int accumulate = 0, totals = 0;
    GraphTitles titles;
};

int read_options(OnewayState* s) {
    if (int rc = gph_pen_option(1, g_parsed.nvars, s->pens)) return rc;
    // The bitwise | reads both spellings in every case; || would skip the second read once the
    // first is found, before syn_opts_check has its say.
    s->rescale = syn_opt_present("rescale", 1, 0) | syn_opt_present("Rescale", 1, 0);
    s->box = syn_opt_present("box", 1, 0);
    s->jitter = syn_opt_int("jitter", 1, 0);
    if (int rc = syn_check_range("jitter", s->jitter, 0, 20)) return rc;
    s->by = gph_by_option();
    if (s->by < 0) return -s->by;
    s->accumulate = syn_opt_present("accumulate", 1, 0);
    s->totals = syn_opt_present("totals", 1, 0);
    if (int rc = gph_title_options(&s->titles)) return rc;
    return syn_opts_check();
}

// The weight total of the record's series and, unless the pass state is 0,
// its range widened over the series' values (reset first in state 1).
int oneway_range(OnewayState* s) {
    GphSums total(&s->wtotal, 1);
    s->wscale = 0;
    const bool weighted = gph_has_weights();
    if (!s->rescale && !weighted) return 0;
    ScatterSpec& sp = s->spec;
    // State 1 starts from reversed limits, so the first value replaces both. State 2 goes on
    // widening what the earlier variables left.
    if (s->rescale == 1) {
        sp.xmin = MISSING;
        sp.xmax = -MISSING;
    }
    ExpWalk w(sp.first, sp.last, false);
    for (int i = sp.first; i <= sp.last; ++i) {
        if (sys_poll_step()) return g_interp.break_flag;
        if (!w.next(i, nullptr)) continue;
        const double v = dat_get_num(sp.xvar, i);
        if (is_missing(v)) continue;
        double wt = 1;
        if (!gph_obs_weight(i, &wt)) continue;
        total.add(0, wt);
        // Copied after each addition, so that wscale belongs to the total now held in wtotal.
        s->wscale = total.scale();
        if (s->rescale) {
            if (v < sp.xmin) sp.xmin = v;
            if (v > sp.xmax) sp.xmax = v;
        }
    }
    return 0;
}

// Cuts a strip of the given height off the top of band, inset by inset
// columns on both sides.
void strip_take(GraphBox* band, int height, int inset, GraphBox* strip) {
    gph_region_split(band, GPH_SIDE_TOP, height, strip, band);
    strip->left += inset;
    strip->right -= inset;
}

void skip_gap(GraphBox* band, int gap) {
    GraphBox scratch;
    gph_region_split(band, GPH_SIDE_TOP, gap, &scratch, band);
}

// The series' band of the plot box, cut into the box, point and label strips.
void oneway_strips(OnewayState* s) {
    const int h = (s->plot.bottom - s->plot.top) / s->nseries;
    GraphBox band = s->plot;
    band.top = s->plot.top + s->counter * h;
    band.bottom = band.top + h;
    // At a line height of 100 with the box, three gaps of 30 and strips of 100, 133 and 100 come
    // to 423, and the other 60 stay free below. Without the box they come to 293 of 353. A change
    // to a strip or gap needs a matching change here.
    const int reserve = s->box ? 483 : 353;   // the strips' height in hundredths of a line
    const int need = num_scale_round(band.char_h, reserve, 100);
    if (need <= h) {
        band.top += (h - need) / 2;
    } else {
        const int old_h = band.char_h;
        // Too little room, so the text shrinks until the strips fit: with h 200 and reserve 353
        // the line height becomes 57. If it was 100 before, the character width is cut to 57
        // percent as well, which keeps the letters' proportions.
        band.char_h = num_scale_round(h, 100, reserve);
        band.char_w = num_scale_round(band.char_w, num_scale_round(band.char_h, 100, old_h), 100);
    }
    const int ch = band.char_h;
    const int gap = num_scale_round(ch, 30, 100);
    const int inset = num_scale_round(band.right - band.left, 3, 100);
    if (s->box) {
        skip_gap(&band, gap);
        strip_take(&band, ch, inset, &s->box_strip);
    }
    skip_gap(&band, gap);
    strip_take(&band, num_scale_round(ch, 4, 3), inset, &s->point_strip);
    skip_gap(&band, gap);
    strip_take(&band, ch, 0, &s->label_strip);
}

void format_end(char* out, int size, int var, double v) {
    // A string variable's own format does not suit a number, so a general numeric one is used.
    // Variables count from 1 and the dataset's arrays from 0.
    const char* fmt = var_type_is_string(g_ds.type[var - 1]) ? "%8.0g" : g_ds.format[var - 1];
    char text[FMT_BUF_SIZE];
    tok_copy_bounded(text, out_format_num(fmt, v), sizeof text);
    tok_copy_bounded(out, tok_trim_blanks(text), size);
}

void oneway_labels(const OnewayState* s, int element, int group_first, int last_group) {
    gph_pen(1);
    char var_caption[CAPTION_MAX + 1];
    tok_trim_blanks(gph_var_label(var_caption, element, CAPTION_MAX));
    // The strcat calls below check no bounds, so this size has to cover the group caption, the two
    // characters of the separator and the variable's caption.
    char caption[GPH_CAPTION_SIZE + CAPTION_MAX + 3];
    tok_copy_bounded(caption, var_caption, sizeof caption);
    if (s->by) {
        if (s->totals && last_group) tok_copy_bounded(caption, "Total", sizeof caption);
        else gph_by_caption(caption, s->by, group_first, 0);
        if (*tok_skip_blanks(var_caption)) {
            std::strcat(caption, ", ");
            std::strcat(caption, var_caption);
        }
    }
    gph_region_label(&s->label_strip, caption, 0);
    char end[FMT_BUF_SIZE];
    format_end(end, sizeof end, s->spec.xvar, s->spec.xmin);
    gph_region_label(&s->label_strip, end, -1);
    format_end(end, sizeof end, s->spec.xvar, s->spec.xmax);
    gph_region_label(&s->label_strip, end, 1);
}

// Bars, or jittered dots, at the values of the series in its point strip.
int oneway_points(OnewayState* s, int pen) {
    const ScatterSpec& sp = s->spec;
    const GraphBox& p = s->point_strip;
    double slope = 0, intercept = 0;
    gph_axis_map(sp.xmin, sp.xmax, p.left, p.right, &slope, &intercept);
    const double n = sp.last - sp.first + 1;
    gph_pen(pen);
    ExpWalk w(sp.first, sp.last, false);
    for (int i = sp.first; i <= sp.last; ++i) {
        win_gph_tick();
        if (g_interp.break_flag) return g_interp.break_flag;
        if (!w.next(i, nullptr)) continue;
        const double v = dat_get_num(sp.xvar, i);
        if (is_missing(v)) continue;
        const int col = gph_page_pos(gph_axis_pos(slope, sp.xmin, p.left, v));
        if (!s->jitter) {
            gph_line(p.bottom, col, p.top, col, 1);
            continue;
        }
        // Without weights every value gets jitter dots; with weights its
        // share of the series' weight total scales them.
        int k = s->jitter;
        double wt = 1;
        // The weight's share of the total is multiplied by jitter and n: weight 2 of 20 with
        // jitter 3 and n 10 gives 3, so an average weight gets about jitter dots. The weight is
        // first brought to the scale wtotal is held at, or the ratio would be wrong. An
        // observation that its weight keeps out gets no dots.
        if (!gph_obs_weight(i, &wt)) k = 0;
        else if (gph_has_weights()) k = gph_page_pos(gph_at_scale(wt, s->wscale) / s->wtotal * s->jitter * n);
        for (int j = 0; j < k; ++j) gph_point_sized(gph_jitter(p.top, p.bottom), col, DOT_SIZE, 0);
    }
    return 0;
}

int oneway_series(OnewayState* s, int element, int group_first, int pen, int last_group) {
    ScatterSpec& sp = s->spec;
    // A lone series keeps the range and weight total that common_range found. With weights but no
    // rescaling, this call renews the total alone and leaves the common range as it is.
    if ((s->rescale || gph_has_weights()) && s->nseries > 1)
        if (int rc = oneway_range(s)) return rc;
    if (sp.xmin == sp.xmax) {
        sp.xmax = sp.xmin + 1;
        // At large magnitudes the added 1 is lost to rounding, so the value's own size widens the
        // range: 1e20 runs to 2e20, and -1e20 to -5e19.
        if (sp.xmin == sp.xmax) sp.xmax = sp.xmin >= 0 ? sp.xmin * 2 : sp.xmin * 0.5;
    }
    oneway_strips(s);
    oneway_labels(s, element, group_first, last_group);
    if (int rc = oneway_points(s, pen)) return rc;
    if (!s->box) return 0;
    sp.sort_index = 0;
    sp.xlog = 0;
    sp.plot = s->box_strip;
    double q[5] = {MISSING, 0, 0, 0, 0};
    return gph_box_plot(&sp, 1, q);
}

// The range every series shares when not rescaling.
int common_range(OnewayState* s) {
    for (int k = 0; k < g_parsed.nvars; ++k) {
        s->rescale = k == 0 ? 1 : 2;
        s->spec.xvar = g_parsed.vars[k];
        s->spec.first = g_parsed.first;
        s->spec.last = g_parsed.last;
        if (int rc = oneway_range(s)) return rc;
        if (sys_poll_step()) return g_interp.break_flag;
    }
    // Cleared so that oneway_range leaves the shared range alone while the series are drawn.
    s->rescale = 0;
    return 0;
}

int draw_series(OnewayState* s, const GraphGroups& groups) {
    const int ngroups = groups.n;
    const std::vector<int>& starts = groups.starts;
    const std::vector<int>& ends = groups.ends;
    // The groups of one variable sit together: with two variables and three groups, bands 0 to 2
    // belong to the first variable and 3 to 5 to the second.
    for (int k = 0; k < g_parsed.nvars; ++k) {
        for (int g = 0; g < ngroups; ++g) {
            s->spec.xvar = g_parsed.vars[k];
            // With accumulate a group's series starts at the sample's first observation, so it
            // takes in the earlier groups too.
            s->spec.first = s->accumulate ? g_parsed.first : starts[g];
            s->spec.last = ends[g];
            if (int rc = oneway_series(s, k, starts[g], s->pens[k], g == ngroups - 1)) return rc;
            ++s->counter;
        }
    }
    return 0;
}

void save_results(const OnewayState& s, const GraphBox& graph) {
    res_clear_r_result();
    gph_save_gbox(&graph);
    // This is the range the last series left in spec: with rescaling it is not the range of the
    // whole graph.
    res_post_r_scalar("xmin", s.spec.xmin);
    res_post_r_scalar("xmax", s.spec.xmax);
    g_result[1] = s.spec.xmin;
    g_result[2] = s.spec.xmax;
}

}  // namespace

int gph_graph_oneway() {
    GraphBox graph, footer;
    int bbox[7], given = 0;
    if (int rc = gph_bbox_option(&graph, &footer, bbox, &given)) return rc;
    if (g_parsed.nvars > ONEWAY_MAX_VARS) return err_report(ERR_TOO_MANY_VARS);
    if (g_parsed.nvars < 1) return err_report(ERR_TOO_FEW_VARS);
    OnewayState s;
    s.spec.scratch = g_gph_scratch;
    if (int rc = read_options(&s)) return rc;

    GraphGroups groups;
    const int ngroups = gph_groups_with_total(s.by, MAX_GROUPS, &s.totals, &groups);
    if (ngroups < 0) return -ngroups;
    if (ngroups == 0) return err_report(ERR_NO_OBS_NOTE);
    s.nseries = ngroups * g_parsed.nvars;
    if (s.nseries > MAX_SERIES) return err_report(ERR_TOO_MANY_VALUES);
    if (s.nseries == 1) s.rescale = 0;
    // Weights show only in the number of dots, so a weighted graph is never drawn as plain bars.
    if (gph_has_weights() && s.jitter == 0) s.jitter = 3;
    // The common range, which rescaling leaves to each series, also tells
    // whether any series has a value to draw: without one there is no graph.
    OnewayState probe;
    // The common range pass overwrites spec and ends by clearing rescale, so with rescaling it
    // works on a copy and s keeps its option.
    if (s.rescale) probe = s;
    OnewayState* common = s.rescale ? &probe : &s;
    if (int rc = common_range(common)) return rc;
    // Limits that are still reversed mean that no variable had a usable value.
    if (!(common->spec.xmin <= common->spec.xmax)) return err_report(ERR_NO_OBS_NOTE);

    if (!given) gph_region_init(&graph, &footer, GPH_ROWS, GPH_COLS);
    GraphMargins m;
    gph_margins_init(&m);
    gph_margins_titles(&m, &s.titles);
    gph_margins_apply(&graph, &m);
    gph_region_inset(&s.plot, &m.plot, 2);
    gph_region_scale_text(&s.plot, 70);

    int was_open = 0;
    gph_begin(GPH_ROWS, GPH_COLS, &was_open);
    gph_draw_titles(&s.titles, &m);
    if (int rc = draw_series(&s, groups)) return gph_end(rc, was_open);
    gph_end(0, was_open);
    save_results(s, graph);
    return g_interp.break_flag;
}
