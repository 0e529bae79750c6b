// Points of a series: which observations are usable, in what order they
// are plotted, and the range of their weights.
#include <cmath>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/numeric.h"
#include "data/sort.h"
#include "engine/interp_state.h"
#include "engine/parser.h"
#include "graphics/plot_scatter.h"

int g_gph_sorted_end = 0;

bool gph_has_weights() { return g_parsed.weight_given != 0; }

bool gph_obs_weight(int obs, double* w) {
    if (!gph_has_weights()) {
        *w = 1;
        return true;
    }
    *w = exp_eval_num(&g_exp_eq, obs);
    return *w > 0 && !is_missing(*w);
}

int gph_weight_range(ScatterSpec* spec, int first, int last) {
    if (!gph_has_weights()) return 0;
    // The range starts inside out, so the first usable weight replaces both ends: weights 4, 0 and
    // 9 give 4 to 9, the 0 being skipped.
    spec->wmin = MISSING;
    spec->wmax = -MISSING;
    for (int obs = first; obs <= last; ++obs) {
        if (sys_poll_step()) return g_interp.break_flag;
        if (!exp_eval_if(obs)) continue;
        double w = 0;
        if (!gph_obs_weight(obs, &w)) continue;
        if (w < spec->wmin) spec->wmin = w;
        if (w > spec->wmax) spec->wmax = w;
    }
    return 0;
}

bool gph_index_column_ok(int v) { return v >= 1 && v <= g_ds.nvar && g_ds.type[v - 1] == ST_LONG; }

int gph_sort_index(int sort, int index, int first, int last, int check) {
    // Set before the checks and the loop, so that an unfit index column or a Break leaves an empty
    // row range instead of the previous call's end.
    g_gph_sorted_end = first - 1;
    if (!gph_index_column_ok(index) || first < 1 || last > g_ds.nobs) return 0;
    int up = first, down = last;
    for (int obs = first; obs <= last; ++obs) {
        if (sys_poll_step()) return g_interp.break_flag;
        const bool keep = exp_eval_if(obs) && (check == 0 || !is_missing(dat_get_num(check, obs)));
        // Each observation fills exactly one row, so the two ends never overlap. With rows 1 to 5
        // and observations 2 and 4 failing, rows 1 to 3 hold 1, 3, 5, row 5 holds 2 and row 4
        // holds 4.
        dat_set_long(index, keep ? up++ : down--, obs);
    }
    g_gph_sorted_end = up - 1;
    // No rows or a single one are already in order.
    if (g_gph_sorted_end <= first) return 0;
    return dat_sort_index_by_var(sort, index, first, g_gph_sorted_end);
}

double gph_log_value(int log, double value) { return log ? num_ln_m(value) : value; }

int gph_scatter_obs(const ScatterSpec* spec, int row) {
    if (!spec->sort_index) return row;
    const int obs = dat_get_long(spec->sort_index, row);
    return obs >= 1 && obs <= g_ds.nobs ? obs : 0;
}

bool gph_scatter_fetch(const ScatterSpec* spec, int obs, ScatterPoint* p) {
    if (!exp_eval_if(obs)) return false;
    const double x = gph_log_value(spec->xlog, dat_get_num(spec->xvar, obs));
    const double y = gph_log_value(spec->ylog, dat_get_num(spec->yvar, obs));
    // Tested after the logarithms, so a value of 0 or less on a log axis drops out here too. *p is
    // filled only once every test has passed.
    if (is_missing(x) || is_missing(y)) return false;
    double w = 1;
    if (!gph_obs_weight(obs, &w)) return false;
    p->obs = obs;
    p->x = x;
    p->y = y;
    p->weight = w;
    return true;
}
