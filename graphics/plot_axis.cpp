// Drawing an axis of a family graph: tick marks and tick labels of a scale.
#include "graphics/plot_axis.h"

#include <cstdio>

#include "engine/format.h"
#include "graphics/gph_ops.h"
#include "graphics/graph_helpers.h"

// Walks the scale with a running value and turns each value into one page position that its mark
// and label share, so the two line up.
void gph_axis_ticks(const NiceScale* s, double slope, double from, int start, const GraphBox* labels,
                    const GraphBox* ticks, int mode) {
    gph_pen(1);
    const double unit = gph_data_unit();
    double t = s->lo;
    for (int k = 0; k < s->count; ++k) {
        const int pos = gph_page_pos(gph_axis_pos(slope, from, start, t));
        char text[32];
        std::snprintf(text, sizeof text, "%s", out_format_num("%8.0g", t));
        if (s->count != 2) gph_tick_mark(ticks, pos, mode);
        gph_tick_label(labels, text, pos, mode);
        t += s->step;
        // Repeated addition leaves rounding error: from -0.3 in steps of 0.1, the fourth value is
        // about 3e-17 instead of 0.
        gph_snap_zero(&t, s->step, s->lo, unit);
    }
}
