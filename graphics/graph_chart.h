// Layout shared by pie and star charts: the chart area beside its legend,
// legend entries, and the captioned cells of several charts on one page.
#pragma once
#include "graphics/graph_box.h"
#include "graphics/graph_margins.h"

// Applies the margins of the non-empty titles to the graph box and divides
// the data box, widened to the plot box's width, into the chart area and
// the legend area (the right third, its text at 70%).
void gph_chart_margins(const GraphTitles* titles, const GraphBox* graph, GraphMargins* m,
                       GraphBox* area, GraphBox* legend);
// Cuts the next entry off the top of the legend area: half a character
// height of space, then an entry four thirds of a character high.
void gph_legend_entry(GraphBox* legend, GraphBox* entry);
// The box of chart i (from 1) of n in the square grid over the area (the
// last set apart when apart), its caption drawn with pen 1 at the left of a
// title strip of caption_pct percent on top; data receives the cell's data box.
void gph_chart_cell(int i, int n, int apart, const GraphBox* area, int caption_pct,
                    const char* caption, GraphBox* data);
