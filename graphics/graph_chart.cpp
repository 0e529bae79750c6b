// Layout shared by pie and star charts: chart area, legend and cells.
#include "graphics/graph_chart.h"

#include "engine/tokenizer.h"
#include "graphics/gph_ops.h"
#include "graphics/graph_grid.h"

// Carves a page box into nested boxes by successive splits. Title margins yield the data box,
// which is cut into chart and legend; the legend is then consumed from the top, one entry per
// call. A page of several charts instead gives each grid cell margins of its own.
void gph_chart_margins(const GraphTitles* titles, const GraphBox* graph, GraphMargins* m,
                       GraphBox* area, GraphBox* legend) {
    gph_margins_init(m);
    gph_margins_titles(m, titles);
    gph_margins_apply(graph, m);
    GraphBox data = m->data;
    data.left = m->plot.left;
    data.right = m->plot.right;
    const int width = data.right - data.left;
    gph_region_split(&data, GPH_SIDE_RIGHT, num_scale_round(width, 33, 100), legend, area);
    // At a width of 1000 the legend gets 330, and 40 more come off the chart's right edge as a
    // gap.
    area->right -= width / 25;
    gph_region_scale_text(legend, 70);
}

void gph_legend_entry(GraphBox* legend, GraphBox* entry) {
    const int h = legend->char_h;
    GraphBox gap;
    gph_region_split(legend, GPH_SIDE_TOP, h / 2, &gap, legend);
    // The remainder returns to legend, so the next call starts lower.
    gph_region_split(legend, GPH_SIDE_TOP, num_scale_round(h, 4, 3), entry, legend);
}

void gph_chart_cell(int i, int n, int apart, const GraphBox* area, int caption_pct,
                    const char* caption, GraphBox* data) {
    GraphBox cell;
    int outer[4];
    gph_grid_cell(i, n, apart, area, &cell, outer);
    GraphMargins m;
    gph_margins_init(&m);
    m.present[GPH_SIDE_TOP][GPH_SLOT_TITLE2] = 1;
    m.size[GPH_SIDE_TOP][GPH_SLOT_TITLE2] = caption_pct;
    gph_margins_apply(&cell, &m);
    gph_pen(1);
    gph_region_label(&m.box[GPH_SIDE_TOP][GPH_SLOT_TITLE2], caption, -1);
    *data = m.data;
}
