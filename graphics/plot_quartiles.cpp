// Quartiles and adjacent values of a variable over a sorted index column.
#include <cmath>

#include "data/dataset.h"
#include "engine/interp_state.h"
#include "graphics/plot_box.h"
#include "graphics/weight_sums.h"

namespace {

// The observation a row of the index names, 0 when it names none.
int index_obs(int index, int row) {
    const int obs = dat_get_long(index, row);
    return obs >= 1 && obs <= g_ds.nobs ? obs : 0;
}

double value_at(int var, int index, int row) {
    const int obs = index_obs(index, row);
    return obs ? dat_get_num(var, obs) : MISSING;
}

// Whether the observation of a row enters the graph by its weight (w its
// weight, 1 without weights); a row that names no observation does not.
bool row_weight(int index, int row, double* w) {
    const int obs = index_obs(index, row);
    *w = 0;
    return obs && gph_obs_weight(obs, w);
}

// The weighted quartiles: the weights summed under one power-of-two scale,
// at which every cumulative weight is held too, so that no sum overflows.
int weighted_quartiles(int var, int index, int first, int end, double out[3]) {
    double total = 0;
    GphSums sum(&total, 1);
    for (int row = first; row <= end; ++row) {
        if (sys_poll_step()) return 0;
        double w = 0;
        if (row_weight(index, row, &w)) sum.add(0, w);
    }
    if (!(total > 0)) return 1;
    static const double quarters[3] = {1, 2, 3};
    gph_weighted_quantiles(sum.exact(0), 4, quarters, 3, first, end,
                           [&](int row, double* v, double* w) {
                               if (sys_poll_step()) return -1;
                               double wr = 0;
                               if (!row_weight(index, row, &wr)) return 0;
                               *v = value_at(var, index, row);
                               *w = sum.term(wr);
                               return 1;
                           },
                           out);
    return 0;
}

}  // namespace

int gph_weighted_quantiles(const NumLongSum& total, double den, const double* num, int count, int first,
                           int last, const std::function<int(int, double*, double*)>& fetch, double* out) {
    NumLongSum cum;
    double at = 0, before = 0;      // den x the cumulative weight after and before the last row added
    double v = 0, w = 0;            // the last row added
    double vp = 0, wp = 0;          // the one added before it
    int row = first;
    for (int i = 0; i < count; ++i) {
        const double target = num_sum_times(total, num[i]);
        while (!(at > target) && row <= last) {
            double vr = 0, wr = 0;
            const int f = fetch(row++, &vr, &wr);
            if (f < 0) return 1;
            if (f == 0) continue;
            vp = v, wp = w;
            v = vr, w = wr;
            before = at;
            cum.add(w);
            at = num_sum_times(cum, den);
        }
        // The shares of the two weights: halves exactly when they are equal,
        // so that the mean is then that of two values without weights.
        out[i] = before == target && wp > 0 ? wp / (wp + w) * vp + w / (wp + w) * v : v;
    }
    return 0;
}

bool gph_beyond_limit(double a, double b, int row, int index) {
    double w = 0;
    if (gph_has_weights() && !row_weight(index, row, &w)) return true;
    return a > b;
}

int gph_quartiles(int var, int index, int first, int end, double out[3]) {
    if (!gph_index_column_ok(index) || first < 1) return 1;
    if (end > g_ds.nobs) end = g_ds.nobs;
    while (end >= first && is_missing(value_at(var, index, end))) --end;
    if (end - first + 1 < 2) return 1;
    if (gph_has_weights()) return weighted_quartiles(var, index, first, end, out);
    const double n = end - first + 1;
    for (int k = 0; k < 3; ++k) {
        const double target = n * (k + 1) / 4;
        const int pos = static_cast<int>(target);
        out[k] = value_at(var, index, first + pos);
        if (pos == target) out[k] = (out[k] + value_at(var, index, first + pos - 1)) / 2;
    }
    return 0;
}

int gph_box_quantiles(int first, int var, int index, double q[5]) {
    const int end = g_gph_sorted_end < g_ds.nobs ? g_gph_sorted_end : g_ds.nobs;
    if (gph_quartiles(var, index, first, end, q + 1)) return 1;
    const double fence = 1.5 * (q[3] - q[1]);
    const double upper = q[3] + fence, lower = q[1] - fence;
    q[4] = q[3];
    for (int row = end; row >= first; --row) {
        const double v = value_at(var, index, row);
        if (!gph_beyond_limit(v, upper, row, index)) {
            q[4] = v;
            break;
        }
    }
    q[0] = q[1];
    for (int row = first; row <= end; ++row) {
        const double v = value_at(var, index, row);
        if (!gph_beyond_limit(lower, v, row, index)) {
            q[0] = v;
            break;
        }
    }
    return 0;
}
