// Twoway graphs: the options and scales of one graph, its layout and drawing.
#pragma once
#include "graphics/family_axis.h"
#include "graphics/graph_margins.h"
#include "graphics/plot_options.h"

struct HeapObject;

constexpr int TW_MAX_SERIES = 20;

// The four axes, each on the side of the same number: t top, y left, x
// bottom, r right.
enum : int { TW_AXIS_T = 0, TW_AXIS_Y = 1, TW_AXIS_X = 2, TW_AXIS_R = 3 };

// An axis: its scale(), label, tick and line values (whose range points at
// the x range or a y series's), and what only twoway axes take.
struct TwowayAxis {
    AxisSpec v;
    int reverse = 0, log = 0;
    int has_options = 0;
};

struct TwowaySpec {
    int n = 0;                     // series: the y variables
    int xvar = 0;
    int byvar = 0;
    HeapObject* by_labels = nullptr;
    int rescale = 0, Rescale = 0, sort = 0, rbox = 0, box = 0, junk = 1;
    int totals = 0, accumulate = 0, oneway = 0, no_legend = 0;
    int axis_mode = 1;             // 0 no axis lines, 1 left and bottom, 2 a full border
    int outer[4] = {1, 1, 1, 1};   // the sides of a cell on the grid's edge
    int gap = 8;                   // width of the left and right label strips, characters
    int caption_pct = 70;          // by-caption text size
    int marker_text_pct = 48;      // text markers' size
    int psize = 100;               // weighted symbols and spike caps
    int trim = 8, jitter = 0, bands = 200, density = 5;
    int nscales = 1;               // 1, n (rescale) or 2 (a right-axis scale)
    GraphMarker marker[TW_MAX_SERIES];
    int connect[TW_MAX_SERIES] = {};
    int pen[TW_MAX_SERIES] = {};
    double ymin[TW_MAX_SERIES] = {}, ymax[TW_MAX_SERIES] = {};
    double xmin = 0, xmax = 0;
    int used = 0;                  // observations the last range pass can plot
    TwowayAxis axis[4];
    GraphTitles titles;
    char xfmt[16] = {}, yfmt[16] = {};
    HeapObject* xlabels = nullptr;
    HeapObject* ylabels = nullptr;
};

// Reads every option of the parsed command into s; 0 or a return code.
int gph_twoway_options(TwowaySpec* s);
// One axis's options, the letter naming the axis; 0 or 198.
int gph_twoway_axis_options(char letter, TwowayAxis* a);
// An integer option name(#) checked against low..high.
int gph_twoway_option_range(int* out, const char* name, int minimum, int dflt, int low, int high);
// The data ranges and the label, tick and line values over first..last,
// and the number of observations there that can be plotted (s->used);
// 0, the Break flag's value, or 411 (no message) for a log axis that
// reaches 0 or below.
int gph_twoway_ranges(TwowaySpec* s, int first, int last);

// The default axis titles and the legend's suppression.
void gph_twoway_default_titles(TwowaySpec* s);
