// Title margins: cutting the title, label and tick strips off a graph box.
#include "graphics/graph_margins.h"

#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "graphics/gph_ops.h"

void gph_margins_init(GraphMargins* m) { *m = GraphMargins{}; }

int gph_margin_default_pct(int size, int side, int slot) {
    if (size != 0) return size;
    if (slot == GPH_SLOT_TITLE1) return side == GPH_SIDE_BOTTOM ? 100 : 70;
    return slot == GPH_SLOT_TICKS ? 45 : 70;
}

void gph_margins_apply(const GraphBox* graph, GraphMargins* m) {
    GraphBox plot = *graph;
    const int h = graph->char_h, w = graph->char_w;
    const int textsize = g_set.textsize > 0 ? g_set.textsize : 100;
    for (int s = 0; s < 4; ++s) {
        const bool sideways = s == GPH_SIDE_LEFT || s == GPH_SIDE_RIGHT;
        for (int t = 0; t < GPH_SLOTS; ++t) {
            int p = 0, thickness = 0, gap = 0, vertical = 0;
            if (m->present[s][t]) {
                p = gph_margin_default_pct(m->size[s][t], s, t);
                if (sideways && t == GPH_SLOT_LABELS) {
                    // Labels beside a vertical axis are horizontal text as
                    // wide as label_width characters and a third.
                    const int d = num_scale_round(w, p, 100);
                    thickness = num_scale_round(d, m->label_width * 132, 100);
                    gap = d;
                } else {
                    // The text and tick strips keep one size whatever the
                    // set textsize.
                    if (t == GPH_SLOT_TEXT || t == GPH_SLOT_TICKS) p = num_scale_round(p, 100, textsize);
                    thickness = num_scale_round(h, p, 100);
                    gap = num_scale_round(thickness, t == GPH_SLOT_TICKS ? 0 : 20, 100);
                    vertical = sideways ? 1 : 0;
                }
            }
            gph_region_split(&plot, s, thickness, &m->box[s][t], &plot);
            gph_region_split(&plot, s, gap, nullptr, &plot);
            gph_region_scale_text(&m->box[s][t], p);
            m->box[s][t].vertical = vertical;
        }
    }
    for (int s = 0; s < 4; ++s) {
        for (int t = 0; t < GPH_SLOTS; ++t) {
            GraphBox& b = m->box[s][t];
            if (s == GPH_SIDE_TOP || s == GPH_SIDE_BOTTOM) {
                b.left = plot.left;
                b.right = plot.right;
            } else {
                b.top = plot.top;
                b.bottom = plot.bottom;
            }
        }
    }
    // The first bottom title is centred on the whole graph, not on the plot.
    m->box[GPH_SIDE_BOTTOM][GPH_SLOT_TITLE1].left = graph->left;
    m->box[GPH_SIDE_BOTTOM][GPH_SLOT_TITLE1].right = graph->right;
    m->plot = plot;
    // The data box is inset by 2% of the graph's width, not the plot's.
    m->data = plot;
    const int d = num_scale_round(graph->right - graph->left, 2, 100);
    m->data.top += d;
    m->data.left += d;
    m->data.bottom -= d;
    m->data.right -= d;
}

void gph_margins_titles(GraphMargins* m, const GraphTitles* titles) {
    for (int s = 0; s < 4; ++s)
        for (int t = 0; t < 2; ++t)
            if (titles->text[s][t][0]) m->present[s][t] = 1;
}

void gph_draw_titles(const GraphTitles* titles, const GraphMargins* m) {
    gph_pen(1);
    for (int s = 0; s < 4; ++s)
        for (int t = 0; t < 2; ++t)
            if (titles->text[s][t][0])
                gph_region_label(&m->box[s][t], titles->text[s][t], s == GPH_SIDE_TOP ? -1 : 0);
}
