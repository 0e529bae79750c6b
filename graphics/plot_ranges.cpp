// Data ranges of a plot's variables.
#include "graphics/plot_ranges.h"

#include "data/dataset.h"
#include "data/expr.h"
#include "engine/interp_state.h"
#include "engine/parser.h"
#include "graphics/plot_scatter.h"

int gph_textplot_ranges(int first, int last, double* ymin, double* ymax, double* xmin, double* xmax,
                        int* used) {
    // With a single variable ny is 0, no observation counts, and x's range ends up as -1 to 1.
    const int ny = g_parsed.nvars - 1;
    const int xv = g_parsed.vars[g_parsed.nvars - 1];
    *xmin = MISSING;
    *xmax = -MISSING;
    for (int k = 0; k < ny; ++k) {
        ymin[k] = MISSING;
        ymax[k] = -MISSING;
    }
    int n = 0;
    if (used) *used = 0;
    ExpWalk walk(first, last, false);
    for (int obs = first; obs <= last; ++obs) {
        if (sys_poll_step()) return g_interp.break_flag;
        if (!walk.next(obs, nullptr)) continue;
        const double x = dat_get_num(xv, obs);
        if (is_missing(x)) continue;
        bool any = false;
        for (int k = 0; k < ny; ++k) {
            const double y = dat_get_num(g_parsed.vars[k], obs);
            if (is_missing(y)) continue;
            any = true;
            if (y < ymin[k]) ymin[k] = y;
            if (y > ymax[k]) ymax[k] = y;
        }
        if (!any) continue;
        // The weights do not bound the ranges; they only tell which
        // observations a twoway graph can plot.
        double w = 1;
        // The weight is evaluated only when the caller asks for the count; *used stays 0 if Break
        // ends the loop early.
        if (used && gph_obs_weight(obs, &w)) ++n;
        if (x < *xmin) *xmin = x;
        if (x > *xmax) *xmax = x;
    }
    if (used) *used = n;
    // Only x is fixed here. The y ranges stay raw, possibly still inside out, until the caller
    // runs gph_textplot_fix_all or gph_textplot_common on them.
    gph_range_fix(xmin, xmax);
    return 0;
}

void gph_range_fix(double* min, double* max) {
    // A range without data has MISSING and -MISSING as its ends, which differ, so it falls through
    // to the second test.
    if (*min == *max) {
        *min -= 1;
        *max += 1;
    } else if (*min == MISSING) {
        *min = -1;
        *max = 1;
    }
}

void gph_textplot_fix_all(int n, double* ymin, double* ymax) {
    for (int k = 0; k < n; ++k) gph_range_fix(&ymin[k], &ymax[k]);
}

void gph_textplot_common(int n, double* ymin, double* ymax) {
    // Expects ranges not yet fixed: an inside-out one changes neither lo nor hi, so 2 to 5 beside
    // an empty range gives 2 to 5 for both. Fixed first, the empty one would pull the minimum down
    // to -1.
    double lo = MISSING, hi = -MISSING;
    for (int k = 0; k < n; ++k) {
        if (ymin[k] < lo) lo = ymin[k];
        if (ymax[k] > hi) hi = ymax[k];
    }
    for (int k = 0; k < n; ++k) {
        ymin[k] = lo;
        ymax[k] = hi;
    }
    gph_textplot_fix_all(n, ymin, ymax);
}
