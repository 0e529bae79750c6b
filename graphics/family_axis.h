// The axes of the histogram, box and bar families: their options, the set-up
// of a range with its labels and ticks, and their drawing.
#pragma once
#include "graphics/graph_margins.h"

struct HeapObject;

// Values an axis option takes.
constexpr int AXIS_MAX_VALUES = 25;

// One axis of a family graph. The t and x axes show the x range, the y and
// r axes the y range; min and max point at it.
struct AxisSpec {
    int active = 0;                  // takes part in the layout
    int scale_count = 0;             // 0 or 2
    int bare_tick = 0, bare_line = 0, bare_label = 0;
    unsigned char auto_labels = 0, auto_ticks = 0;
    int tick_count = 0, line_count = 0, label_count = 0;
    double* min = nullptr;
    double* max = nullptr;
    double scale[2] = {};
    double ticks[AXIS_MAX_VALUES] = {};
    double lines[AXIS_MAX_VALUES] = {};
    double labels[AXIS_MAX_VALUES] = {};
};

// <l>scale(#,#), <l>tick, <l>line and <l>label of the axis named by letter;
// active is set when any was given. 0, or 198 for a scale of other than
// two numbers.
int gph_axis_options(char letter, AxisSpec* a);

// Values filled by a bare option or by the default rule are dropped, so the
// set-up can run again over another range.
void gph_axis_reset_auto(AxisSpec* a);
// Widens *a->min .. *a->max to the axis's scale, line, label and tick
// values; missing values are skipped.
void gph_axis_extend_range(const AxisSpec* a);
// Nice positions (at most 5) over the range for each option given bare;
// with log a first position not above 0 becomes the minimum. True when
// positions were made.
bool gph_axis_nice(AxisSpec* a, int log);
// Labels at the two ends when the axis has none and, in that case, with
// quarter_ticks and no ticks, ticks at the midpoint and the quarter points.
void gph_axis_default_labels(AxisSpec* a, int quarter_ticks);

// The range of the main axis and its second axis (which share it) set up:
// a single value v spreads to v .. v + 1 (a missing one to 1 .. 2), the
// axes' values widen it, nice positions are made, and the main axis gets
// its default labels.
void gph_axis_setup_pair(AxisSpec* main, AxisSpec* second, double* min, double* max, int log,
                         int quarter_ticks);
// The y axis of box plots and bar charts: widened by its values, a single
// value v spread to v .. 2v + 1 (or v .. v + 1 when that would not lie
// above v), then nice positions and the default labels with quarter ticks.
void gph_axis_setup_single(AxisSpec* a, double* min, double* max);

// How an axis is drawn: its side (0 top, 1 left, 2 bottom, 3 right), the
// box whose rows or columns its range maps onto, the box its grid lines
// cross, the strips of its labels and tick marks, a second tick strip (or
// none), whether the labels are written, the log scale and the label
// format with the value labels that replace numbers (or none).
struct AxisDraw {
    int side = 0;
    const GraphBox* onto = nullptr;
    const GraphBox* grid = nullptr;
    const GraphBox* label_strip = nullptr;
    const GraphBox* tick_strip = nullptr;
    const GraphBox* mirror = nullptr;
    bool show_labels = true;
    int log = 0;
    const char* format = "%8.0g";
    HeapObject* value_labels = nullptr;
};
// Draws the axis in pen 1: each label's text and tick mark, each tick's
// mark (also in the mirror strip), each grid line. Nothing for an axis
// without values.
void gph_axis_draw(const AxisSpec* a, const AxisDraw* d);

// The axis lines around a plot box in pen 1: style 0 none, 1 the bottom and
// left edges, 2 all four; nothing for a box without height or width.
void gph_frame_lines(const GraphBox* plot, int style);
