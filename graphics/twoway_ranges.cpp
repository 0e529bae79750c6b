// Twoway graphs: the data range of each axis and its label, tick and line
// values.
#include "graphics/plot_ranges.h"
#include "graphics/twoway.h"

namespace {

void widen(TwowaySpec* s) {
    for (TwowayAxis& ax : s->axis) gph_axis_extend_range(&ax.v);
}

// Labels at the ends of the range when the axis has none and, with junk,
// ticks at its quarters when it has none.
void defaults(TwowaySpec* s, int a) {
    AxisSpec& v = s->axis[a].v;
    const double min = *v.min, max = *v.max;
    if (v.label_count == 0) {
        v.labels[0] = min;
        v.labels[1] = max;
        v.label_count = 2;
        v.auto_labels = 1;
    }
    if (v.tick_count == 0 && s->junk) {
        const double mid = (min + max) / 2;
        v.ticks[0] = mid;
        v.ticks[1] = (min + mid) / 2;
        v.ticks[2] = (mid + max) / 2;
        v.tick_count = 3;
        v.auto_ticks = 1;
    }
}

void swap(double* a, double* b) {
    const double t = *a;
    *a = *b;
    *b = t;
}

}  // namespace

int gph_twoway_ranges(TwowaySpec* s, int first, int last) {
    if (int brk = gph_textplot_ranges(first, last, s->ymin, s->ymax, &s->xmin, &s->xmax, &s->used))
        return brk;
    if (s->nscales == 1)
        gph_textplot_common(s->n, s->ymin, s->ymax);
    else
        gph_textplot_fix_all(s->n, s->ymin, s->ymax);
    // Values computed or defaulted for an earlier group are computed again.
    for (TwowayAxis& ax : s->axis) gph_axis_reset_auto(&ax.v);
    widen(s);
    bool nice = false;
    for (TwowayAxis& ax : s->axis) nice = gph_axis_nice(&ax.v, ax.log) || nice;
    if (nice) widen(s);
    defaults(s, TW_AXIS_X);
    defaults(s, TW_AXIS_Y);
    if (s->nscales == 2) defaults(s, TW_AXIS_R);

    // Series that share a scale show its range: with one scale every series
    // shows the y axis's, with two the series after the first the r axis's.
    for (int i = 1; i < s->n; ++i) {
        const int from = s->nscales == 1 ? 0 : s->nscales == 2 ? 1 : i;
        s->ymin[i] = s->ymin[from];
        s->ymax[i] = s->ymax[from];
    }

    const TwowayAxis* ax = s->axis;
    if (ax[TW_AXIS_X].log && s->xmin <= 0) return 411;
    if (ax[TW_AXIS_Y].log)
        for (int i = 0; i < (s->nscales == 2 ? 1 : s->n); ++i)
            if (s->ymin[i] <= 0) return 411;
    if (s->nscales == 2 && s->n > 1 && ax[TW_AXIS_R].log && s->ymin[1] <= 0) return 411;

    if (ax[TW_AXIS_X].reverse) swap(&s->xmin, &s->xmax);
    for (int i = 0; i < s->n; ++i) {
        const int axis = s->nscales == 2 && i > 0 ? TW_AXIS_R : TW_AXIS_Y;
        if (ax[axis].reverse) swap(&s->ymin[i], &s->ymax[i]);
    }
    return 0;
}
