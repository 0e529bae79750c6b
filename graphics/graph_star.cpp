// Star charts: a star per observation, one ray per variable.
#include <cmath>
#include <cstdio>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/value_labels.h"
#include "data/variables.h"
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
#include "graphics/graph_helpers.h"
#include "graphics/plot_options.h"
#include "engine/front_end.h"

namespace {

constexpr int MAX_RAYS = 16;
// Stars on one page: a 9 x 9 grid.
constexpr int MAX_STARS = 81;
// Width of a legend entry's star, in columns.
constexpr int LEGEND_STAR = 900;

struct StarSpec {
    int label = 0;
    HeapObject* label_values = nullptr;   // the label variable's value labels
    int pen = 2;
    int first = 0, last = 0;
    int caption_size = 90;
    int count = 0;
    double values[MAX_RAYS] = {};
    // A variable is put on 0..1 as scale (value - low) + offset: low is its
    // minimum and offset 0 when it varies, low is 0 for a constant.
    double scale[MAX_RAYS] = {}, offset[MAX_RAYS] = {};
    // A variable whose range is so small that 1 / range overflows is put on
    // 0..1 as (value - low) / span instead, span being its range; span is 0
    // for every other variable.
    double low[MAX_RAYS] = {}, span[MAX_RAYS] = {};
    double sines[MAX_RAYS] = {}, cosines[MAX_RAYS] = {};
    GraphTitles titles;
    GraphBox area, legend;
};

int nrays() { return g_parsed.nvars; }

// select(#) or select(#,#): a missing number keeps the in-range's end.
int select_option(StarSpec* s) {
    s->first = g_parsed.first;
    s->last = g_parsed.last;
    double v[2] = {MISSING, MISSING};
    if (syn_opt_numbers("select", 1, v, 2, 1) == 0) return 0;
    if (!is_missing(v[0])) s->first = static_cast<int>(std::fmax(std::fmin(v[0], 2e9), -2e9));
    if (!is_missing(v[1])) s->last = static_cast<int>(std::fmax(std::fmin(v[1], 2e9), -2e9));
    if (s->first < 1 || s->last < s->first) return err_report(ERR_SYNTAX);
    // Stars come from the in-range only: a selection reaching outside it is
    // cut to it, so every star drawn has its cell.
    if (s->first < g_parsed.first) s->first = g_parsed.first;
    if (s->last > g_parsed.last) s->last = g_parsed.last;
    return 0;
}

int star_options(StarSpec* s) {
    if (int rc = gph_title_options(&s->titles)) return rc;
    if (int rc = gph_pen_option(1, 1, &s->pen)) return rc;
    char name[TOKEN_SIZE];
    if (*syn_opt_text("label", 2, name, sizeof name, 1)) {
        s->label = var_lookup(name, VAR_LOOKUP_FIND);
        if (s->label < 0) return -s->label;
        const char* lname = g_ds.vlabel[s->label - 1];
        s->label_values = *lname ? lab_find_set(lname) : nullptr;
    }
    if (int rc = select_option(s)) return rc;
    return gph_size_option(&s->caption_size, 'b', 1, 90);
}

// Whether the if-condition holds at obs and no variable is missing there;
// the values are read into values.
bool star_obs(ExpWalk* w, int obs, double* values) {
    if (!w->next(obs, nullptr)) return false;
    for (int k = 0; k < nrays(); ++k) {
        values[k] = dat_get_num(g_parsed.vars[k], obs);
        if (is_missing(values[k])) return false;
    }
    return true;
}

// The ranges over every usable observation of the in-range, the maps that
// put each variable on 0..1, and the number of stars in the selection.
int star_scan(StarSpec* s) {
    const int n = nrays();
    double lo[MAX_RAYS], hi[MAX_RAYS], v[MAX_RAYS];
    for (int k = 0; k < n; ++k) {
        lo[k] = MISSING;
        hi[k] = -MISSING;
    }
    ExpWalk w(g_parsed.first, g_parsed.last, false);
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (sys_poll_step()) return g_interp.break_flag;
        if (!star_obs(&w, i, v)) continue;
        for (int k = 0; k < n; ++k) {
            if (v[k] < lo[k]) lo[k] = v[k];
            if (v[k] > hi[k]) hi[k] = v[k];
        }
        if (i >= s->first && i <= s->last) ++s->count;
    }
    if (s->count == 0) return 0;
    for (int k = 0; k < n; ++k) {
        const double d = hi[k] - lo[k];
        if (d > 0 && std::isfinite(1 / d)) {
            s->scale[k] = 1 / d;
            s->offset[k] = 0;
            s->low[k] = lo[k];
        } else if (d > 0) {
            // (value - minimum) / range stays finite, and keeps the
            // variable's variation, where 1 / range does not.
            s->low[k] = lo[k];
            s->span[k] = d;
        } else {
            // A constant variable: its rays have length 1, or 0 when it is
            // 0. A value too small for its reciprocal gives 1 all the same.
            s->offset[k] = 0;
            s->scale[k] = lo[k] == 0 ? 0 : 1 / lo[k];
            if (!std::isfinite(s->scale[k])) {
                s->scale[k] = 0;
                s->offset[k] = 1;
            }
        }
    }
    return 0;
}

// Variable k's value on its 0..1 scale.
double star_rescale(const StarSpec* s, int k, double v) {
    if (s->span[k] > 0) return (v - s->low[k]) / s->span[k];
    return gph_axis_pos(s->scale[k], s->low[k], 0, v) + s->offset[k];
}

void star_angles(StarSpec* s) {
    const int n = nrays();
    const double pi = std::acos(-1.0);
    const double step = n == 2 ? pi / 2 : 2 * pi / n;
    for (int j = 0; j < n; ++j) {
        s->sines[j] = std::sin(j * step);
        s->cosines[j] = std::cos(j * step);
    }
}

// Draws the star of the values (already on 0..1) in the box: ray 0 up, the
// others clockwise; in a legend entry with a circle at the centre.
void star_draw(const StarSpec* s, const GraphBox* box, int legend) {
    const int n = nrays();
    GraphBox inner;
    gph_region_inset(&inner, box, 2);
    const double lo = n == 2 ? 0 : -1;
    double rs, ri, cs, ci;
    gph_axis_map(lo, 1, inner.bottom, inner.top, &rs, &ri);
    gph_axis_map(lo, 1, inner.left, inner.right, &cs, &ci);
    const int crow = gph_page_pos(ri), ccol = gph_page_pos(ci);
    int rows[MAX_RAYS], cols[MAX_RAYS];
    for (int j = 0; j < n; ++j) {
        rows[j] = gph_page_pos(rs * (s->cosines[j] * s->values[j]) + ri);
        cols[j] = gph_page_pos(cs * (s->sines[j] * s->values[j]) + ci);
    }
    gph_pen(s->pen);
    for (int j = 0; j < n; ++j) {
        const int k = (j + 1) % n;
        gph_line(crow, ccol, rows[j], cols[j], 2);
        gph_line(rows[j], cols[j], rows[k], cols[k], 2);
    }
    if (legend && n > 2) {
        gph_pen(1);
        gph_point_sized(crow, ccol, gph_page_pos(cs), 1);
    }
}

void star_legend(StarSpec* s, const GraphMargins& m) {
    gph_draw_titles(&s->titles, &m);
    for (int j = 0; j < nrays(); ++j) {
        GraphBox entry, picture, text;
        gph_legend_entry(&s->legend, &entry);
        gph_region_split(&entry, GPH_SIDE_LEFT, LEGEND_STAR, &picture, &text);
        for (int k = 0; k < nrays(); ++k) s->values[k] = k == j ? 1 : 0;
        star_draw(s, &picture, 1);
        char label[33];
        gph_var_label(label, j, 32);
        char line[40];
        std::snprintf(line, sizeof line, " %s", label);
        gph_pen(1);
        gph_region_label(&text, line, -1);
    }
}

int draw_stars(StarSpec* s) {
    ExpWalk w(s->first, s->last, false);
    int k = 0;
    for (int i = s->first; i <= s->last; ++i) {
        if (sys_poll_step()) return g_interp.break_flag;
        if (!star_obs(&w, i, s->values)) continue;
        GraphBox box = s->area;
        if (s->first != s->last) {
            win_gph_tick();
            char caption[GPH_CAPTION_SIZE];
            if (s->label) gph_by_caption(caption, s->label, i, s->label_values != nullptr);
            else std::snprintf(caption, sizeof caption, "%d", i);
            gph_chart_cell(++k, s->count, 0, &s->area, s->caption_size, caption, &box);
        }
        for (int j = 0; j < nrays(); ++j) s->values[j] = star_rescale(s, j, s->values[j]);
        star_draw(s, &box, 0);
        if (g_interp.break_flag) return g_interp.break_flag;
    }
    return 0;
}

}  // namespace

int gph_graph_star() {
    GraphBox graph, footer;
    int bbox[7], given = 0;
    if (int rc = gph_bbox_option(&graph, &footer, bbox, &given)) return rc;
    if (nrays() < 2) return err_report(ERR_TOO_FEW_VARS);
    if (nrays() > MAX_RAYS) return err_report(ERR_TOO_MANY_VARS);
    StarSpec s;
    if (int rc = star_options(&s)) return rc;
    if (int rc = syn_opts_check()) return rc;

    if (int rc = star_scan(&s)) return rc;
    if (s.count == 0) return err_report(ERR_NO_OBS_NOTE);
    if (s.count > MAX_STARS) return err_report(ERR_TOO_MANY_VALUES);
    star_angles(&s);
    if (!given) gph_region_init(&graph, &footer, GPH_ROWS, GPH_COLS);
    GraphMargins m;
    gph_chart_margins(&s.titles, &graph, &m, &s.area, &s.legend);

    int was_open = 0;
    gph_begin(GPH_ROWS, GPH_COLS, &was_open);
    star_legend(&s, m);
    if (int rc = draw_stars(&s)) return gph_end(rc, was_open);
    gph_end(0, was_open);
    res_clear_r_result();
    gph_save_gbox(&graph);
    return g_interp.break_flag;
}
