// Drawing box plots and the quartile cross.
#include "graphics/plot_box.h"

#include "data/dataset.h"
#include "engine/interp_state.h"
#include "graphics/gph_ops.h"
#include "graphics/graph_helpers.h"

namespace {

// A line of a box given across and along the value axis: the page line of
// either orientation.
void box_line(int horizontal, int across1, int along1, int across2, int along2) {
    if (horizontal) gph_line(across1, along1, across2, along2, 2);
    else gph_line(along1, across1, along2, across2, 2);
}

// The five values on a log axis become their logarithms.
void quantiles_log(int log, double q[5]) {
    for (int k = 0; k < 5; ++k) q[k] = gph_log_value(log, q[k]);
}

// Positions of the five values under the map of the slope that takes from
// to start.
void map_five(const double q[5], double slope, double from, int start, int p[5]) {
    for (int k = 0; k < 5; ++k) p[k] = gph_page_pos(gph_axis_pos(slope, from, start, q[k]));
}

// The index of var over the series record's range in the first scratch column; the
// series record's own sort index no longer holds after it.
int build_index(ScatterSpec* spec, int var, int check) {
    spec->sort_index = 0;
    return gph_sort_index(var, spec->scratch, spec->first, spec->last, check);
}

}  // namespace

int gph_box_plot(ScatterSpec* spec, int horizontal, double q[5]) {
    const int var = horizontal ? spec->xvar : spec->yvar;
    if (q[0] == MISSING) {
        int index = spec->sort_index;
        if (!index || !horizontal) {
            if (int rc = build_index(spec, var, 0)) return rc;
            index = spec->scratch;
        }
        if (g_interp.break_flag) return g_interp.break_flag;
        if (gph_box_quantiles(spec->first, var, index, q)) return g_interp.break_flag;
    }
    double v[5] = {q[0], q[1], q[2], q[3], q[4]};
    double slope = 0, intercept = 0, from = 0;
    int a = 0, b = 0, start = 0;
    if (horizontal) {
        from = gph_log_value(spec->xlog, spec->xmin);
        start = spec->plot.left;
        gph_axis_map(from, gph_log_value(spec->xlog, spec->xmax), start, spec->plot.right, &slope, &intercept);
        quantiles_log(spec->xlog, v);
        a = spec->plot.top;
        b = spec->plot.bottom;
    } else {
        from = gph_log_value(spec->ylog, spec->ymin);
        start = spec->plot.bottom;
        gph_axis_map(from, gph_log_value(spec->ylog, spec->ymax), start, spec->plot.top, &slope, &intercept);
        quantiles_log(spec->ylog, v);
        a = spec->plot.right;
        b = spec->plot.left;
    }
    int p[5];
    map_five(v, slope, from, start, p);
    const int mid = b / 2 + a / 2;
    const int quarter = (a - b) / 4;
    box_line(horizontal, mid - quarter, p[0], mid + quarter, p[0]);   // lower cap
    box_line(horizontal, mid, p[0], mid, p[1]);                       // lower whisker
    box_line(horizontal, a, p[1], a, p[3]);                           // the box
    box_line(horizontal, a, p[3], b, p[3]);
    box_line(horizontal, b, p[3], b, p[1]);
    box_line(horizontal, b, p[1], a, p[1]);
    box_line(horizontal, b, p[2], a, p[2]);                           // median
    box_line(horizontal, mid, p[3], mid, p[4]);                       // upper whisker
    box_line(horizontal, mid - quarter, p[4], mid + quarter, p[4]);   // upper cap
    return 0;
}

int gph_quartile_cross(ScatterSpec* spec, double qx[5], double qy[5]) {
    int index = spec->sort_index;
    if (!index) {
        if (int rc = build_index(spec, spec->xvar, spec->yvar)) return rc;
        index = spec->scratch;
    }
    if (g_interp.break_flag) return g_interp.break_flag;
    if (gph_box_quantiles(spec->first, spec->xvar, index, qx)) return g_interp.break_flag;
    if (spec->yvar != spec->xvar) {
        if (int rc = build_index(spec, spec->yvar, spec->xvar)) return rc;
        index = spec->scratch;
    }
    if (g_interp.break_flag) return g_interp.break_flag;
    if (gph_box_quantiles(spec->first, spec->yvar, index, qy)) return g_interp.break_flag;
    double x[5] = {qx[0], qx[1], qx[2], qx[3], qx[4]};
    double y[5] = {qy[0], qy[1], qy[2], qy[3], qy[4]};
    quantiles_log(spec->xlog, x);
    quantiles_log(spec->ylog, y);
    gph_scatter_maps(spec);
    int c[5], r[5];
    map_five(x, spec->ax, spec->x0, spec->col0, c);
    map_five(y, spec->ay, spec->y0, spec->row0, r);
    gph_line(r[2], c[1], r[2], c[3], 2);
    gph_line(r[1], c[2], r[3], c[2], 2);
    gph_line(r[4], c[1], r[4], c[3], 2);
    gph_line(r[1], c[4], r[3], c[4], 2);
    gph_line(r[0], c[1], r[0], c[3], 2);
    gph_line(r[1], c[0], r[3], c[0], 2);
    return 0;
}
