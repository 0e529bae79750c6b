// Twoway graphs: the data range of each axis and its label, tick and line
// values.
#include <cmath>
#include <initializer_list>

#include "data/missing.h"
#include "graphics/axis_scale.h"
#include "graphics/plot_ranges.h"
#include "graphics/twoway.h"

namespace {

// The most nice values an axis computes for itself.
constexpr int TW_NICE_MAX = 5;

void include(double* min, double* max, double v) {
    if (is_missing(v)) return;
    if (v < *min) *min = v;
    if (v > *max) *max = v;
}

void include_values(double* min, double* max, const TwowayValues& vals) {
    for (int k = 0; k < vals.count; ++k) include(min, max, vals.v[k]);
}

// Widens every axis's range to its scale(), line, label and tick values.
void widen(TwowaySpec* s) {
    for (int a = 0; a < 4; ++a) {
        const TwowayAxis& ax = s->axis[a];
        double* min = gph_twoway_axis_min(s, a);
        double* max = gph_twoway_axis_max(s, a);
        if (ax.scale_given) {
            include(min, max, ax.scale[0]);
            include(min, max, ax.scale[1]);
        }
        include_values(min, max, ax.lines);
        include_values(min, max, ax.labels);
        include_values(min, max, ax.ticks);
    }
}

// Nice values for the axes that compute theirs; true when any axis did.
bool compute_nice(TwowaySpec* s) {
    bool any = false;
    for (int a = 0; a < 4; ++a) {
        TwowayAxis& ax = s->axis[a];
        if (!ax.labels.flag && !ax.ticks.flag && !ax.lines.flag) continue;
        const double min = *gph_twoway_axis_min(s, a), max = *gph_twoway_axis_max(s, a);
        NiceScale sc;
        // A range that is not finite, or too wide for a double, gets none.
        if (!(min < max) || gph_nice_scale(min, max, TW_NICE_MAX, &sc) != 0) continue;
        double vals[TW_MAX_VALUES];
        double t = sc.lo;
        const int count = sc.count < TW_MAX_VALUES ? sc.count : TW_MAX_VALUES;
        for (int k = 0; k < count; ++k) {
            vals[k] = t;
            t += sc.step;
            gph_snap_zero(&t, sc.step);
        }
        if (ax.log && count > 0 && vals[0] <= 0) vals[0] = min;
        for (TwowayValues* v : {&ax.labels, &ax.ticks, &ax.lines}) {
            if (!v->flag) continue;
            for (int k = 0; k < count; ++k) v->v[k] = vals[k];
            v->count = count;
        }
        any = true;
    }
    return any;
}

// Labels at the ends of the range and, with junk, ticks at its quarters.
void defaults(TwowaySpec* s, int a) {
    TwowayAxis& ax = s->axis[a];
    const double min = *gph_twoway_axis_min(s, a), max = *gph_twoway_axis_max(s, a);
    if (ax.labels.count == 0) {
        ax.labels.v[0] = min;
        ax.labels.v[1] = max;
        ax.labels.count = 2;
        ax.default_labels = 1;
    }
    if (ax.ticks.count == 0 && s->junk) {
        const double mid = (min + max) / 2;
        ax.ticks.v[0] = mid;
        ax.ticks.v[1] = (min + mid) / 2;
        ax.ticks.v[2] = (mid + max) / 2;
        ax.ticks.count = 3;
        ax.default_ticks = 1;
    }
}

void swap(double* a, double* b) {
    const double t = *a;
    *a = *b;
    *b = t;
}

}  // namespace

int gph_twoway_ranges(TwowaySpec* s, int first, int last) {
    if (int brk = gph_textplot_ranges(first, last, s->ymin, s->ymax, &s->xmin, &s->xmax))
        return brk;
    if (s->nscales == 1)
        gph_textplot_common(s->n, s->ymin, s->ymax);
    else
        gph_textplot_fix_all(s->n, s->ymin, s->ymax);
    // Values computed or defaulted for an earlier group are computed again.
    for (TwowayAxis& ax : s->axis) {
        if (ax.labels.flag || ax.default_labels) ax.labels.count = 0;
        if (ax.ticks.flag || ax.default_ticks) ax.ticks.count = 0;
        if (ax.lines.flag) ax.lines.count = 0;
        ax.default_labels = ax.default_ticks = 0;
    }
    widen(s);
    if (compute_nice(s)) widen(s);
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
