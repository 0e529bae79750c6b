// The scatter engine: plotting one series of points and what joins them.
#include "graphics/plot_scatter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "data/dataset.h"
#include "data/label_format.h"
#include "engine/interp_state.h"
#include "engine/tokenizer.h"
#include "graphics/gph_ops.h"
#include "graphics/graph_helpers.h"
#include "graphics/plot_bands.h"
#include "engine/front_end.h"

namespace {

// Holds a text marker: a string value or a formatted number, well within
// what one text record keeps.
constexpr int kMarkerBuf = 256;

// What one pass of gph_scatter keeps besides the series record.
struct ScatterPass {
    int radius = 0;          // jitter radius in page units
    double scale = 0;        // weight scale of sized markers and jittered copies
    int cap = 0;             // half-width of spike caps
    bool have_prev = false;  // the previous point of a connecting line
    ScatterPoint prev;
};

void copy_trimmed(char* out, const char* text) {
    while (*text == ' ') ++text;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    if (n >= static_cast<size_t>(kMarkerBuf)) n = kMarkerBuf - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

void cut(char* text, int trim) {
    if (trim >= 0 && trim < kMarkerBuf && static_cast<int>(std::strlen(text)) > trim) text[trim] = 0;
}

// The marker's text at a point: its observation number, a string value or
// a formatted number; strings and labelled numbers are cut to trim.
void marker_text(const GraphMarker& m, int trim, const ScatterPoint& p, char* out) {
    const int v = m.code;
    if (v == 0) {
        std::snprintf(out, kMarkerBuf, "%d", p.obs);
        return;
    }
    out[0] = 0;
    if (v < 0 || v > g_ds.nvar) return;
    if (var_type_is_string(g_ds.type[v - 1])) {
        char value[STR_MAX + 1];
        copy_trimmed(out, dat_get_str(v, p.obs, value));
        cut(out, trim);
        return;
    }
    copy_trimmed(out, out_format_labeled(g_ds.format[v - 1], m.labels, dat_get_num(v, p.obs)));
    if (m.labels) cut(out, trim);
}

void marker_draw(const ScatterSpec& spec, const ScatterPoint& p, int row, int col) {
    char text[kMarkerBuf];
    marker_text(spec.marker, spec.trim, p, text);
    gph_text(text, row, col, 0, 0);
}

// A text marker sized like a weighted symbol: trim characters span 1.5 times
// size columns, the text centred on the point with its baseline a little
// below it.
void marker_sized(const ScatterSpec& spec, const ScatterPoint& p, int size) {
    const int pct = num_scale_round(100, num_scale_round(size, 3, 2), spec.trim * spec.plot.char_w);
    const int h = num_scale_round(spec.plot.char_h, pct, 100);
    gph_text_size(h, num_scale_round(spec.plot.char_w, pct, 100));
    char text[kMarkerBuf];
    marker_text(spec.marker, spec.trim, p, text);
    gph_text(text, p.row + num_scale_round(h, 39, 100), p.col, 0, 0);
}

void marker_at(const ScatterSpec& spec, const ScatterPoint& p, int row, int col) {
    if (spec.marker.text) marker_draw(spec, p, row, col);
    else gph_point(row, col, spec.marker.code);
}

// pos + d kept within a..b (in either order).
int offset_within(int pos, int d, int a, int b) {
    const int64_t lo = a < b ? a : b, hi = a < b ? b : a;
    const int64_t v = static_cast<int64_t>(pos) + d;
    return static_cast<int>(v < lo ? lo : v > hi ? hi : v);
}

// One copy displaced uniformly in column, then uniformly within the disc's
// chord at that column, kept inside the plot box.
void jitter_point(const ScatterSpec& spec, int r, const ScatterPoint& p) {
    const int dc = gph_jitter(-r, r);
    const int m = static_cast<int>(std::sqrt(static_cast<double>(r) * r - static_cast<double>(dc) * dc));
    const int dr = gph_jitter(-m, m);
    marker_at(spec, p, offset_within(p.row, dr, spec.plot.top, spec.plot.bottom),
              offset_within(p.col, dc, spec.plot.left, spec.plot.right));
}

// The weight per copy of jittered markers (r > 0), or the scale that makes
// weighted symbols run from a 120th of the box's width for the smallest
// weight to at most a 20th for the largest.
double weight_scale(const ScatterSpec& spec, int r, int width) {
    if (r > 0) {
        const double q = 10.0 * spec.jitter * spec.jitter + 1;
        return spec.wmax / spec.wmin < 2 * q ? spec.wmin : spec.wmax / q;
    }
    const double w = width;
    double s = std::sqrt(spec.wmin) / (w / 120);
    if (std::sqrt(spec.wmax) / s > w / 20) s = std::sqrt(spec.wmax) / (w / 20);
    return s;
}

void draw_marker(const ScatterSpec& spec, const ScatterPass& pass, const ScatterPoint& p) {
    if (!spec.marker.text && spec.marker.code == GPH_SYMBOL_NONE) return;
    const bool weighted = gph_has_weights();
    if (pass.radius > 0) {
        const int n = weighted ? gph_page_pos(p.weight / pass.scale) : 1;
        for (int k = 0; k < (n > 1 ? n : 1); ++k) jitter_point(spec, pass.radius, p);
    } else if (weighted) {
        const int size = num_scale_round(gph_page_pos(std::sqrt(p.weight) / pass.scale), spec.size, 100);
        if (spec.marker.text) marker_sized(spec, p, size);
        else gph_point_sized(p.row, p.col, size, spec.marker.code);
    } else {
        marker_at(spec, p, p.row, p.col);
    }
}

// The line, step or spike that joins the point to the one before it or to
// the second y variable.
void draw_connector(const ScatterSpec& spec, ScatterPass* pass, const ScatterPoint& p) {
    const ScatterPoint& q = pass->prev;
    switch (spec.connect) {
    case GPH_CONNECT_LINE:
        if (pass->have_prev) gph_line(q.row, q.col, p.row, p.col, 2);
        break;
    case GPH_CONNECT_STEP:
        if (pass->have_prev) {
            gph_line(q.row, q.col, q.row, p.col, 2);
            gph_line(q.row, p.col, p.row, p.col, 2);
        }
        break;
    case GPH_CONNECT_FORWARD:
        if (pass->have_prev && p.x >= q.x) gph_line(q.row, q.col, p.row, p.col, 2);
        break;
    case GPH_CONNECT_SPIKE:
    case GPH_CONNECT_SPIKE_CAP: {
        if (spec.y2var < 1 || spec.y2var > g_ds.nvar) return;
        const double y2 = gph_log_value(spec.ylog, dat_get_num(spec.y2var, p.obs));
        if (is_missing(y2)) return;
        const int row2 = gph_scatter_row(&spec, y2);
        gph_line(p.row, p.col, row2, p.col, 2);
        if (spec.connect == GPH_CONNECT_SPIKE_CAP) {
            const int a = offset_within(p.col, -pass->cap, INT32_MIN, INT32_MAX);
            const int b = offset_within(p.col, pass->cap, INT32_MIN, INT32_MAX);
            gph_line(p.row, a, p.row, b, 2);
            gph_line(row2, a, row2, b, 2);
        }
        return;
    }
    default:
        return;
    }
    pass->prev = p;
    pass->have_prev = true;
}

void draw_rug(const ScatterSpec& spec, const ScatterPoint& p) {
    gph_line(p.row, spec.rug_cols[0], p.row, spec.rug_cols[1], 2);
    gph_line(spec.rug_rows[0], p.col, spec.rug_rows[1], p.col, 2);
}

bool bands_kind(int connect) { return connect == GPH_CONNECT_MEDIANS || connect == GPH_CONNECT_SPLINE; }

}  // namespace

void gph_marker_at(const ScatterSpec* spec, const ScatterPoint* p, int row, int col) {
    marker_at(*spec, *p, row, col);
}

void gph_scatter_maps(ScatterSpec* spec) {
    spec->y0 = gph_log_value(spec->ylog, spec->ymin);
    spec->x0 = gph_log_value(spec->xlog, spec->xmin);
    spec->row0 = spec->plot.bottom;
    spec->col0 = spec->plot.left;
    gph_axis_map(spec->y0, gph_log_value(spec->ylog, spec->ymax), spec->plot.bottom, spec->plot.top, &spec->ay,
                 &spec->by);
    gph_axis_map(spec->x0, gph_log_value(spec->xlog, spec->xmax), spec->plot.left, spec->plot.right, &spec->ax,
                 &spec->bx);
}

int gph_scatter_row(const ScatterSpec* spec, double y) {
    return gph_page_pos(gph_axis_pos(spec->ay, spec->y0, spec->row0, y));
}

int gph_scatter_col(const ScatterSpec* spec, double x) {
    return gph_page_pos(gph_axis_pos(spec->ax, spec->x0, spec->col0, x));
}

int gph_scatter(ScatterSpec* spec) {
    gph_pen(spec->pen);
    if (spec->marker.text) gph_text_size(spec->plot.char_h, spec->plot.char_w);
    const int width = spec->plot.right - spec->plot.left;
    ScatterPass pass;
    if (spec->jitter != 0 && spec->connect != GPH_CONNECT_LINE)
        pass.radius = num_scale_round(width, spec->jitter, 100);
    if (pass.radius < 0) pass.radius = 0;
    if (gph_has_weights()) {
        if (spec->wmin == MISSING) return 0;   // no positive weight
        pass.scale = weight_scale(*spec, pass.radius, width);
    }
    gph_scatter_maps(spec);
    if (spec->connect == GPH_CONNECT_SPIKE_CAP)
        pass.cap = num_scale_round(num_scale_round(width, 1, 100), spec->size, 100);
    BandMedians bands;
    if (bands_kind(spec->connect)) {
        if (int rc = gph_bands(spec, &bands)) return rc;
    }
    bool plotted = false;
    for (int row = spec->first; row <= spec->last; ++row) {
        win_gph_tick();
        if (g_interp.break_flag) return g_interp.break_flag;
        const int obs = gph_scatter_obs(spec, row);
        ScatterPoint p;
        if (!obs || !gph_scatter_fetch(spec, obs, &p)) continue;
        p.col = gph_scatter_col(spec, p.x);
        p.row = gph_scatter_row(spec, p.y);
        plotted = true;
        draw_marker(*spec, pass, p);
        draw_connector(*spec, &pass, p);
        if (spec->rug) draw_rug(*spec, p);
    }
    if (plotted && bands_kind(spec->connect)) return gph_band_draw(spec, &bands);
    return g_interp.break_flag;
}
