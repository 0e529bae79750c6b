// Median bands and the natural cubic spline through their medians.
#include "graphics/plot_bands.h"

#include <cmath>

#include "data/dataset.h"
#include "data/sort.h"
#include "engine/interp_state.h"
#include "graphics/gph_ops.h"
#include "graphics/graph_helpers.h"
#include "graphics/plot_box.h"
#include "graphics/weight_sums.h"

namespace {

// The observation a row of an index column names, 0 when it names none.
int row_obs(int index, int row) {
    const int obs = dat_get_long(index, row);
    return obs >= 1 && obs <= g_ds.nobs ? obs : 0;
}

// The walk of the bands: which band is open and the rows it spans.
struct BandWalk {
    const ScatterSpec* spec;
    BandMedians* work;
    int list;            // the scratch column that lists a band's observations
    int open = 0;        // the open band, 0 when none
    int start = 0, end = 0;
};

// Appends the knot of the open band (rows start..end of the sort index).
int close_band(BandWalk* w) {
    const ScatterSpec* spec = w->spec;
    int n = 0;
    // The band's weights summed under one power-of-two scale.
    double total = 0;
    GphSums sum(&total, 1);
    for (int row = w->start; row <= w->end; ++row) {
        ScatterPoint p;
        const int obs = row_obs(spec->sort_index, row);
        if (!obs || !gph_scatter_fetch(spec, obs, &p)) continue;
        dat_set_long(w->list, ++n, obs);
        sum.add(0, p.weight);
    }
    if (n == 0) return 0;
    const int scale = sum.scale();
    const double mx = gph_weighted_median(spec, false, spec->sort_index, w->start, w->end, sum.exact(0), scale);
    // The sort must be done even when the data are recorded as sorted by y,
    // since it orders the list, not the data.
    const int16_t key = g_ds.sort_key[0];
    g_ds.sort_key[0] = 0;
    const int rc = dat_sort_index_by_var(spec->yvar, w->list, 1, n);
    g_ds.sort_key[0] = key;
    if (rc) return rc;
    const double my = gph_weighted_median(spec, true, w->list, 1, n, sum.exact(0), scale);
    BandMedians* k = w->work;
    if (k->count < GPH_MAX_BANDS) {
        k->mx[k->count] = mx;
        k->my[k->count] = my;
        ++k->count;
    }
    return 0;
}

void knot_line(const ScatterSpec* spec, double x1, double y1, double x2, double y2) {
    gph_line(gph_scatter_row(spec, y1), gph_scatter_col(spec, x1), gph_scatter_row(spec, y2),
             gph_scatter_col(spec, x2), 2);
}

}  // namespace

int gph_bands(const ScatterSpec* spec, BandMedians* work) {
    work->count = 0;
    if (spec->last - spec->first < 2 || !spec->sort_index || spec->xmin == spec->xmax || spec->bands < 2) return 0;
    if (!gph_index_column_ok(spec->sort_index) || !gph_index_column_ok(spec->scratch + 1)) return 0;
    if (spec->first < 1 || spec->last > g_ds.nobs) return 0;
    const int bands = spec->bands < GPH_MAX_BANDS ? spec->bands : GPH_MAX_BANDS;
    double lo = spec->xmin < spec->xmax ? spec->xmin : spec->xmax;
    double hi = spec->xmin < spec->xmax ? spec->xmax : spec->xmin;
    lo = gph_log_value(spec->xlog, lo);
    hi = gph_log_value(spec->xlog, hi);
    const double k = bands / (hi - lo);
    const double c = 1 - k * lo;
    if (is_missing(lo) || is_missing(hi) || !std::isfinite(k) || !(k > 0) || !std::isfinite(c)) return 0;
    BandWalk w{spec, work, spec->scratch + 1};
    bool any = false;
    for (int row = spec->first; row <= spec->last; ++row) {
        if (sys_poll_step()) return g_interp.break_flag;
        ScatterPoint p;
        const int obs = row_obs(spec->sort_index, row);
        if (!obs || !gph_scatter_fetch(spec, obs, &p)) continue;
        any = true;
        // The band number, limited to 1..bands before it becomes an integer:
        // x = lo is band 1 and x = hi would be one past the last.
        const double t = k * p.x + c;
        const int b = t < 1 ? 1 : t >= bands ? bands : static_cast<int>(t);
        if (w.open && b != w.open) {
            if (int rc = close_band(&w)) return rc;
        }
        if (b != w.open) {
            w.open = b;
            w.start = row;
        }
        w.end = row;
    }
    if (any) return close_band(&w);
    return 0;
}

double gph_weighted_median(const ScatterSpec* spec, bool of_y, int index, int first, int last,
                           const NumLongSum& total, int scale) {
    static const double half = 1;
    double median = 0;
    gph_weighted_quantiles(total, 2, &half, 1, first, last,
                           [&](int row, double* v, double* w) {
                               ScatterPoint p;
                               const int obs = row_obs(index, row);
                               if (!obs || !gph_scatter_fetch(spec, obs, &p)) return 0;
                               *v = of_y ? p.y : p.x;
                               *w = gph_at_scale(p.weight, scale);
                               return 1;
                           },
                           &median);
    return median;
}

void gph_spline_natural(int n, const double* x, const double* y, double* b, double* c, double* d) {
    if (n < 2) return;
    const int m = n - 1;   // intervals
    double h[GPH_MAX_BANDS], mu[GPH_MAX_BANDS], z[GPH_MAX_BANDS];
    for (int i = 0; i < m; ++i) h[i] = x[i + 1] - x[i];
    // The tridiagonal system of the second-degree terms, zero at both ends,
    // solved by elimination from the left and substitution from the right.
    mu[0] = 0;
    z[0] = 0;
    for (int i = 1; i < m; ++i) {
        const double alpha = 3 / h[i] * (y[i + 1] - y[i]) - 3 / h[i - 1] * (y[i] - y[i - 1]);
        const double l = 2 * (x[i + 1] - x[i - 1]) - h[i - 1] * mu[i - 1];
        mu[i] = h[i] / l;
        z[i] = (alpha - h[i - 1] * z[i - 1]) / l;
    }
    c[m] = 0;
    for (int j = m - 1; j >= 0; --j) {
        c[j] = z[j] - mu[j] * c[j + 1];
        b[j] = (y[j + 1] - y[j]) / h[j] - h[j] * (c[j + 1] + 2 * c[j]) / 3;
        d[j] = (c[j + 1] - c[j]) / (3 * h[j]);
    }
}

int gph_band_draw(const ScatterSpec* spec, BandMedians* work) {
    const int n = work->count < GPH_MAX_BANDS ? work->count : GPH_MAX_BANDS;
    gph_pen(spec->pen);
    if (spec->connect != GPH_CONNECT_SPLINE) {
        for (int i = 0; i + 1 < n; ++i) {
            if (sys_poll_step()) return g_interp.break_flag;
            knot_line(spec, work->mx[i], work->my[i], work->mx[i + 1], work->my[i + 1]);
        }
        return 0;
    }
    if (n < 2) return 0;
    gph_spline_natural(n, work->mx, work->my, work->b, work->c, work->d);
    const int density = spec->density > 0 ? spec->density : 1;
    for (int i = 0; i + 1 < n; ++i) {
        const double x0 = work->mx[i];
        const double dx = (work->mx[i + 1] - x0) / density;
        double px = x0, py = work->my[i];
        for (int j = 1; j <= density; ++j) {
            if (sys_poll_step()) return g_interp.break_flag;
            const double t = j * dx;
            const double y = work->my[i] + t * (work->b[i] + t * (work->c[i] + t * work->d[i]));
            knot_line(spec, px, py, x0 + t, y);
            px = x0 + t;
            py = y;
        }
        if (sys_poll_step()) return g_interp.break_flag;
        knot_line(spec, px, py, work->mx[i + 1], work->my[i + 1]);
    }
    return 0;
}
