// Histograms: the family's working record and the steps that count and draw
// one group.
#pragma once
#include "graphics/family_axis.h"
#include "graphics/graph_margins.h"

struct HeapObject;

constexpr int HIST_MAX_BINS = 50;
enum : int { HIST_AXIS_T = 0, HIST_AXIS_Y = 1, HIST_AXIS_X = 2, HIST_AXIS_R = 3 };

struct HistogramSpec {
    int var = 0;                     // the variable drawn
    int byvar = 0;
    int group = 0;                   // the group being drawn, from 0
    int ngroups = 0;
    int first = 0, last = 0;         // its observations
    int caption_obs = 0;             // the observation its caption shows
    HeapObject* by_labels = nullptr;
    unsigned char rescale = 0;
    unsigned char axis_style = 1;    // 0 none, 1 left and bottom lines, 2 border
    unsigned char quarter_ticks = 1;
    int outer[4] = {1, 1, 1, 1};
    int log = 0;
    int gap = 8;
    int caption_pct = 70;
    int totals = 0;
    int accumulate = 0;
    int pens[2] = {2, 3};
    int shade = 1;
    int bins = 5;
    int freq = 0;
    int normal = 0;                  // 0 none, 1 estimated, 2 given
    int density = 100;
    double mean = 0, sd = 0;
    double ymin = 0, ymax = 0;
    double xmin = 0, xmax = 0;
    double bin_width = 0, bin_origin = 0;
    double counts[HIST_MAX_BINS] = {};
    double total = 0;
    AxisSpec axes[4];
    GraphTitles titles;
    char xfmt[16] = {}, yfmt[16] = {};
    HeapObject* xlabels = nullptr;
};

// Counts the marked observations of the current group into the bins over
// the x range (set up), estimating the normal curve's parameters when
// asked; ymax takes in every count. 0, or the Break flag's value.
int gph_hist_count(HistogramSpec* s);
// Default titles and the page margins of the whole graph applied to the
// graph box; the titles drawn.
void gph_hist_margins(HistogramSpec* s, const GraphBox* graph, GraphMargins* m);
// The current group: its by-cell (with several groups) inside data, axes,
// frame, bars and normal curve. 0, or the Break flag's value.
int gph_hist_draw_group(HistogramSpec* s, const GraphBox* data, const GraphMargins* outer);
