// Box plots and bar charts: options, groups, y axis, margins, frame, legend
// and captions.
#include "graphics/family_chart.h"

#include <cstring>

#include "data/missing.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "graphics/gph_ops.h"
#include "graphics/graph_cmd_opts.h"
#include "graphics/graph_cmd_util.h"
#include "graphics/graph_helpers.h"
#include "graphics/plot_options.h"
#include "graphics/twoway.h"

namespace {

constexpr int LEGEND_SYMBOL_COLS = 570;
constexpr int LABEL_MAX = 32;

bool title_given(const ChartSpec* s, int side, int slot) { return s->titles.text[side][slot][0] != 0; }

}  // namespace

int gph_chart_options_head(ChartSpec* s) {
    if (g_parsed.nvars < 1) return err_report(ERR_TOO_FEW_VARS);
    if (g_parsed.nvars > CHART_MAX_VARS) return err_report(ERR_TOO_MANY_VARS);
    s->nvars = g_parsed.nvars;
    for (int k = 0; k < s->nvars; ++k) s->vars[k] = g_parsed.vars[k];
    const int by = gph_by_option();
    if (by < 0) return -by;
    s->byvar = by;
    // Without by() these two are not looked up. If typed, they stay unread and are left for the
    // check at the end of gph_chart_options_tail.
    if (by) {
        s->accumulate = syn_opt_present("accumulate", 2, 0);
        s->totals = syn_opt_present("totals", 1, 0);
    }
    s->axis = syn_opt_present("axis", 2, 1);
    return 0;
}

int gph_chart_options_tail(ChartSpec* s, int pen_minimum) {
    if (int rc = gph_title_options(&s->titles)) return rc;
    if (int rc = gph_pen_option(pen_minimum, s->nvars, s->pens)) return rc;
    if (int rc = gph_twoway_option_range(&s->gap, "gap", 1, 8, 1, 10)) return rc;
    s->alt = syn_opt_present("alt", 2, -1);
    if (int rc = gph_axis_options('y', &s->y)) return rc;
    // Has to stay last: an option read after this check would already have counted as unread.
    return syn_opts_check();
}

int gph_chart_groups(ChartSpec* s) {
    const int n = gph_groups_with_total(s->byvar, CHART_MAX_GROUPS, &s->totals, &s->groups);
    if (n < 0) return -n;
    if (n == 0) {
        err_report(ERR_NO_OBS_NOTE);
        return -1;
    }
    s->ngroups = n;
    // The total group counts as a group here: 25 groups of 6 variables make 150 and pass, 26 make
    // 156 and fail.
    if (n * s->nvars > CHART_MAX_ITEMS) return err_report(ERR_TOO_MANY_VALUES);
    if (s->alt < 0) s->alt = n > 7;
    return 0;
}

// With accumulate each group starts where group 0 does, so groups can differ only in where they
// end.
int gph_chart_first(const ChartSpec* s, int g) {
    return s->accumulate ? s->groups.starts[0] : s->groups.starts[g];
}

bool gph_chart_is_total(const ChartSpec* s, int g) { return s->totals && g == s->ngroups - 1; }

void gph_chart_axis_setup(ChartSpec* s) { gph_axis_setup_single(&s->y, &s->ymin, &s->ymax); }

void gph_chart_margins(const ChartSpec* s, const GraphBox* graph, GraphMargins* m) {
    gph_margins_init(m);
    // The gap and the present flags must be set between gph_margins_init and gph_margins_apply,
    // which works from them.
    m->label_width = s->gap;
    gph_margins_titles(m, &s->titles);
    m->present[GPH_SIDE_LEFT][GPH_SLOT_LABELS] = 1;
    m->present[GPH_SIDE_LEFT][GPH_SLOT_TICKS] = 1;
    m->present[GPH_SIDE_BOTTOM][GPH_SLOT_LABELS] = 1;
    if (s->alt) m->present[GPH_SIDE_BOTTOM][GPH_SLOT_TITLE2] = 1;
    // The legend has the inner top strip reserved in every chart, and the outer one too from three
    // variables on, matching the slots gph_chart_annotate fills.
    m->present[GPH_SIDE_TOP][GPH_SLOT_TITLE2] = 1;
    if (s->nvars > 2) m->present[GPH_SIDE_TOP][GPH_SLOT_TITLE1] = 1;
    gph_margins_apply(graph, m);
}

void gph_chart_annotate(const ChartSpec* s, const GraphMargins* m, const GraphBox* onto,
                        void (*draw_symbol)(const ChartSpec*, int k, const GraphBox* strip, void* ctx),
                        void* ctx) {
    gph_pen(1);
    gph_draw_titles(&s->titles, m);
    AxisDraw d;
    d.side = GPH_SIDE_LEFT;
    d.onto = onto;
    d.grid = &m->data;
    d.label_strip = &m->box[GPH_SIDE_LEFT][GPH_SLOT_LABELS];
    d.tick_strip = &m->box[GPH_SIDE_LEFT][GPH_SLOT_TICKS];
    gph_axis_draw(&s->y, &d);

    // A title in a strip the legend needs displaces the whole legend. With one or two variables a
    // title in the outer strip does no harm, as the legend stays in the inner one.
    if (title_given(s, GPH_SIDE_TOP, 1) || (s->nvars > 2 && title_given(s, GPH_SIDE_TOP, 0))) return;
    // Three or four variables go two to a row; five fill a row of three and then one of two.
    const int per_row = s->nvars > 4 ? 3 : 2;
    const GraphBox& first = m->box[GPH_SIDE_TOP][GPH_SLOT_TITLE1];
    const int width = (first.right - first.left) / per_row;
    for (int k = 0; k < s->nvars; ++k) {
        // Up to two variables use the inner strip; more fill the outer one first.
        const int slot = s->nvars <= 2 ? GPH_SLOT_TITLE2 : k / per_row == 0 ? GPH_SLOT_TITLE1 : GPH_SLOT_TITLE2;
        GraphBox e = m->box[GPH_SIDE_TOP][slot];
        e.left = first.left + (k % per_row) * width;
        e.right = e.left + width;
        GraphBox symbol, text;
        gph_region_split(&e, GPH_SIDE_LEFT, LEGEND_SYMBOL_COLS, &symbol, &text);
        draw_symbol(s, k, &symbol, ctx);
        // Room for the leading blank, 32 characters and the terminator.
        char label[LABEL_MAX + 2] = " ";
        gph_var_label(label + 1, k, LABEL_MAX);
        // The callback may have left another pen selected, so pen 1 is set again for each label.
        gph_pen(1);
        gph_region_label(&text, label, -1);
    }
}

void gph_chart_caption(const ChartSpec* s, const GraphMargins* m, int g, int left, int right) {
    if (s->ngroups < 2) return;
    int slot = GPH_SLOT_LABELS;
    if (s->alt && g % 2 == 1) {
        // A title in the second strip takes the place of the odd groups' captions, which are then
        // left out; the even ones are still drawn.
        if (title_given(s, GPH_SIDE_BOTTOM, 1)) return;
        slot = GPH_SLOT_TITLE2;
    }
    GraphBox b = m->box[GPH_SIDE_BOTTOM][slot];
    b.left = left;
    b.right = right;
    char text[GPH_CAPTION_SIZE] = "Total";
    // The group's first observation stands for the whole group, from which the caption is made;
    // the total group keeps the preset text.
    if (!gph_chart_is_total(s, g)) gph_by_caption(text, s->byvar, s->groups.starts[g], 1);
    gph_pen(1);
    gph_region_label(&b, text, 0);
}

int gph_chart_row(const ChartSpec* s, double v) { return gph_page_pos(gph_axis_pos(s->ay, s->ymin, s->row0, v)); }

void gph_chart_post(const ChartSpec* s, const GraphBox* gbox) {
    // Clearing comes before gph_save_gbox, since the other order would wipe the box it posts.
    res_clear_r_result();
    gph_save_gbox(gbox);
    const struct {
        const char* name;
        double value;
    } r[4] = {{"ymin", s->ymin}, {"ymax", s->ymax}, {"ay", s->ay}, {"by", s->by}};
    for (int k = 0; k < 4; ++k) {
        res_post_r_scalar(r[k].name, r[k].value);
        g_result[k + 1] = r[k].value;
    }
}
