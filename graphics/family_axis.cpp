// The axes of the histogram, box and bar families: options, range set-up
// with labels and ticks, and drawing.
#include "graphics/family_axis.h"

#include <initializer_list>

#include "data/label_format.h"
#include "data/missing.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "graphics/axis_scale.h"
#include "graphics/gph_ops.h"
#include "graphics/graph_helpers.h"
#include "graphics/plot_scatter.h"

namespace {

// The most nice positions an axis makes for itself.
constexpr int AXIS_NICE_MAX = 5;

// A bare option (flag) or name(numlist) of up to 25 values (count).
void read_values(const char* name, int minimum, int* bare, int* count, double* values) {
    // The value list is tried first and the bare word is looked for when it yields nothing, so one
    // call sets either the count or the flag, not both.
    const int n = syn_opt_numbers(name, minimum, values, AXIS_MAX_VALUES, 0);
    if (n > 0) *count = n;
    else if (syn_opt_find(name, minimum, false)) *bare = 1;
}

// Moves the two ends outward and never inward: 3 to 10 with the values 1 and 7 becomes 1 to 10,
// and a second call with the same values changes nothing.
void widen(double* min, double* max, const double* values, int n) {
    for (int k = 0; k < n; ++k) {
        const double v = values[k];
        if (is_missing(v)) continue;
        if (v < *min) *min = v;
        if (v > *max) *max = v;
    }
}

}  // namespace

int gph_axis_options(char letter, AxisSpec* a) {
    char name[16];
    // Each name is built in the one buffer, 'y' and "scale" giving "yscale", so a returned pointer
    // is good until the next call of opt.
    auto opt = [&](const char* rest) {
        name[0] = letter;
        tok_copy_bounded(name + 1, rest, sizeof name - 1);
        return name;
    };
    // Exactly two values; one or three is a syntax error (more are left
    // unread and reported as an invalid option).
    double v[3] = {MISSING, MISSING, MISSING};
    const int n = syn_opt_numbers(opt("scale"), 2, v, 3, 1);
    if (n != 0 && n != 2) return err_report(ERR_SYNTAX);
    if (n == 2) {
        a->scale_count = 2;
        a->scale[0] = v[0];
        a->scale[1] = v[1];
    }
    // The minimum counts the axis letter: yt is enough for ytick, but yline and ylabel share yl
    // and need a third letter.
    read_values(opt("tick"), 2, &a->bare_tick, &a->tick_count, a->ticks);
    read_values(opt("line"), 3, &a->bare_line, &a->line_count, a->lines);
    read_values(opt("label"), 3, &a->bare_label, &a->label_count, a->labels);
    a->active = a->scale_count || a->bare_tick || a->tick_count || a->bare_line || a->line_count ||
                a->label_count || a->bare_label;
    return 0;
}

void gph_axis_reset_auto(AxisSpec* a) {
    // Positions the user typed survive, as neither flag is set for them. The auto flags are
    // cleared last because these tests read them.
    if (a->bare_label || a->auto_labels) a->label_count = 0;
    if (a->bare_tick || a->auto_ticks) a->tick_count = 0;
    if (a->bare_line) a->line_count = 0;
    a->auto_labels = a->auto_ticks = 0;
}

void gph_axis_extend_range(const AxisSpec* a) {
    // Needs min and max set: the axis is const, yet the range behind its pointers is written. A
    // scale inside the range has no effect, so 2 to 5 leaves 0 to 10 as it is.
    if (a->scale_count == 2) widen(a->min, a->max, a->scale, 2);
    widen(a->min, a->max, a->lines, a->line_count);
    widen(a->min, a->max, a->labels, a->label_count);
    widen(a->min, a->max, a->ticks, a->tick_count);
}

bool gph_axis_nice(AxisSpec* a, int log) {
    if (!a->bare_label && !a->bare_tick && !a->bare_line) return false;
    const double min = *a->min, max = *a->max;
    NiceScale sc;
    // A range that is not finite, or too wide for a double, gets none.
    if (!(min < max) || gph_nice_scale(min, max, AXIS_NICE_MAX, &sc) != 0) return false;
    double vals[AXIS_MAX_VALUES];
    const double unit = gph_data_unit();
    const int count = sc.count < AXIS_MAX_VALUES ? sc.count : AXIS_MAX_VALUES;
    double t = sc.lo;
    // Repeated addition rounds: three steps of 0.1 from -0.3 end at a tiny number instead of 0, so
    // gph_snap_zero gets t after each step, before it is stored.
    for (int k = 0; k < count; ++k) {
        vals[k] = t;
        t += sc.step;
        gph_snap_zero(&t, sc.step, sc.lo, unit);
    }
    if (log && count > 0 && vals[0] <= 0) vals[0] = min;
    // The bare options share one set of positions, so their labels, ticks and lines coincide; an
    // option with typed values keeps them.
    auto fill = [&](int bare, int* n, double* out) {
        if (!bare) return;
        for (int k = 0; k < count; ++k) out[k] = vals[k];
        *n = count;
    };
    fill(a->bare_label, &a->label_count, a->labels);
    fill(a->bare_tick, &a->tick_count, a->ticks);
    fill(a->bare_line, &a->line_count, a->lines);
    return count > 0;
}

void gph_axis_default_labels(AxisSpec* a, int quarter_ticks) {
    if (a->label_count != 0) return;
    const double min = *a->min, max = *a->max;
    a->labels[0] = min;
    a->labels[1] = max;
    a->label_count = 2;
    a->auto_labels = 1;
    if (a->tick_count != 0 || !quarter_ticks) return;
    // For 0 to 100 the ticks fall at 50, 25 and 75. The auto flags let gph_axis_reset_auto drop
    // these values before the next set-up.
    const double mid = (min + max) / 2;
    a->ticks[0] = mid;
    a->ticks[1] = (min + mid) / 2;
    a->ticks[2] = (mid + max) / 2;
    a->tick_count = 3;
    a->auto_ticks = 1;
}

void gph_axis_setup_pair(AxisSpec* main, AxisSpec* second, double* min, double* max, int log,
                         int quarter_ticks) {
    // A constant is spread before the axes' values are looked at: 5 with a label at 9 goes to 5 to
    // 6 and then to 5 to 9.
    if (*min == *max) {
        if (is_missing(*min)) *min = 1;
        *max = *min + 1;
    }
    // Both axes point at the same two numbers, so widening through one moves the other. The reset
    // comes first, or positions left from an earlier range would widen this one.
    for (AxisSpec* a : {main, second}) {
        a->min = min;
        a->max = max;
        gph_axis_reset_auto(a);
    }
    gph_axis_extend_range(main);
    gph_axis_extend_range(second);
    // Both calls finish before the range is widened again, so the two axes get their positions
    // from the same range.
    const bool nice_main = gph_axis_nice(main, log);
    const bool nice_second = gph_axis_nice(second, log);
    if (nice_main || nice_second) {
        gph_axis_extend_range(main);
        gph_axis_extend_range(second);
    }
    gph_axis_default_labels(main, quarter_ticks);
}

void gph_axis_setup_single(AxisSpec* a, double* min, double* max) {
    a->min = min;
    a->max = max;
    gph_axis_reset_auto(a);
    gph_axis_extend_range(a);
    // Spread here after widening, so an axis value may already have given a constant some width.
    // Otherwise 5 becomes 5 to 11, while -3 gives -5, which is not above it, and becomes -3 to -2.
    if (*min == *max) {
        // 2v + 1 lies above v only for v above -1; a lower constant gets a
        // range of one unit, never an empty or inverted one.
        const double up = 2 * *max + 1;
        *max = up > *max ? up : *min + 1;
    }
    if (gph_axis_nice(a, 0)) gph_axis_extend_range(a);
    gph_axis_default_labels(a, 1);
}

void gph_axis_draw(const AxisSpec* a, const AxisDraw* d) {
    if (a->label_count == 0 && a->tick_count == 0 && a->line_count == 0) return;
    const bool across = d->side == GPH_SIDE_TOP || d->side == GPH_SIDE_BOTTOM;
    const int mode = across ? 0 : d->side == GPH_SIDE_LEFT ? 1 : -1;
    auto lg = [&](double v) { return gph_log_value(d->log, v); };
    double slope = 0, intercept = 0;
    const double from = lg(*a->min);
    // A vertical axis starts at the bottom edge of the box, which puts its minimum there and its
    // maximum at the top.
    const int start = across ? d->onto->left : d->onto->bottom;
    gph_axis_map(from, lg(*a->max), start, across ? d->onto->right : d->onto->top, &slope, &intercept);
    auto pos = [&](double v) { return gph_page_pos(gph_axis_pos(slope, from, start, lg(v))); };
    gph_pen(1);
    for (int k = 0; k < a->label_count; ++k) {
        const int p = pos(a->labels[k]);
        if (d->show_labels) {
            char text[96];
            tok_copy_bounded(text, out_format_labeled(d->format, d->value_labels, a->labels[k]),
                             sizeof text);
            gph_tick_label(d->label_strip, text, p, mode);
        }
        gph_tick_mark(d->tick_strip, p, mode);
        gph_tick_mark(d->mirror, p, mode);
    }
    for (int k = 0; k < a->tick_count; ++k) {
        const int p = pos(a->ticks[k]);
        gph_tick_mark(d->tick_strip, p, mode);
        gph_tick_mark(d->mirror, p, mode);
    }
    for (int k = 0; k < a->line_count; ++k) gph_tick_mark(d->grid, pos(a->lines[k]), mode);
}

void gph_frame_lines(const GraphBox* b, int style) {
    if (style == 0 || b->bottom == b->top || b->right == b->left) return;
    gph_pen(1);
    if (style == 2) {
        gph_line(b->top, b->left, b->top, b->right, 2);
        gph_line(b->top, b->right, b->bottom, b->right, 2);
    }
    // Reached by any style but 0. With style 2 these two lines go on from the corner where the
    // first two ended, so the outline is one closed path.
    gph_line(b->bottom, b->right, b->bottom, b->left, 2);
    gph_line(b->bottom, b->left, b->top, b->left, 2);
}
