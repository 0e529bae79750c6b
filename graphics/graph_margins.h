// Title margins: the strips of titles, axis labels and tick marks around a
// graph's plotting area.
#pragma once
#include "graphics/graph_box.h"

// Slots of a side, from the outside in.
enum : int {
    GPH_SLOT_TITLE1 = 0,
    GPH_SLOT_TITLE2 = 1,
    GPH_SLOT_LABELS = 2,
    GPH_SLOT_TEXT = 3,
    GPH_SLOT_TICKS = 4
};
constexpr int GPH_SLOTS = 5;
constexpr int GPH_TITLE_MAX = 70;

struct GraphMargins {
    int label_width = 8;              // left and right label strips, in characters
    int size[4][GPH_SLOTS] = {};      // percent of the text size; 0 for the default
    unsigned char present[4][GPH_SLOTS] = {};
    GraphBox box[4][GPH_SLOTS];
    GraphBox plot;                    // inside the strips
    GraphBox data;                    // plot inset by 2% of the graph's width
};

// The two title lines of each side, slot 0 before slot 1.
struct GraphTitles {
    char text[4][2][GPH_TITLE_MAX + 1] = {};
};

void gph_margins_init(GraphMargins* m);
// Marks the two title slots of each side present where their title is not empty.
void gph_margins_titles(GraphMargins* m, const GraphTitles* titles);
// Cuts the present strips off a copy of graph and fills m's boxes, plot
// and data boxes; graph itself is left alone.
void gph_margins_apply(const GraphBox* graph, GraphMargins* m);
int gph_margin_default_pct(int size, int side, int slot);
// Draws the non-empty titles in their strips with pen 1: the top ones from
// the strip's left end, the others centred.
void gph_draw_titles(const GraphTitles* titles, const GraphMargins* m);
