// Box plots and bar charts of up to six variables by group: the options,
// groups, y axis, margins, frame, legend and captions the two share.
#pragma once
#include "graphics/family_axis.h"
#include "graphics/graph_groups.h"
#include "graphics/graph_margins.h"

constexpr int CHART_MAX_VARS = 6;
constexpr int CHART_MAX_GROUPS = 50;
constexpr int CHART_MAX_ITEMS = 150;   // boxes or bars

struct ChartSpec {
    int nvars = 0;
    int vars[CHART_MAX_VARS] = {};
    int byvar = 0;
    int ngroups = 0;
    int totals = 0;
    int accumulate = 0;
    int axis = 1;
    int gap = 8;
    int alt = -1;                    // -1 not given
    int pens[CHART_MAX_VARS] = {};
    AxisSpec y;
    double ymin = 0, ymax = 0;
    double ay = 0, by = 0;           // row = ay * y + by
    int row0 = 0;                    // the row of ymin, where rows are measured from
    GraphTitles titles;
    GraphGroups groups;
};

// The variables (1 to 6), then by(), accumulate and totals (with by()) and
// axis. 0 or a return code after its message.
int gph_chart_options_head(ChartSpec* s);
// The titles, pen() (its minimum abbreviation pen_minimum), gap(), alt and
// the y axis options; then the check that every option was read. 0 or a
// return code.
int gph_chart_options_tail(ChartSpec* s, int pen_minimum);
// The groups (at most 50, one more with totals), alt settled, and the item
// count checked against 150. 0, a return code after its message, or -1
// after the "no observations" note.
int gph_chart_groups(ChartSpec* s);
// The first observation of group g's range (the in-range's first with
// accumulate).
int gph_chart_first(const ChartSpec* s, int g);
// True for the group added for the whole sample.
bool gph_chart_is_total(const ChartSpec* s, int g);

// The y axis: widened by its values, spread when a single value, default
// labels and ticks.
void gph_chart_axis_setup(ChartSpec* s);
// Margins of the titles, the y labels and ticks, the captions and the
// legend, applied to the graph box.
void gph_chart_margins(const ChartSpec* s, const GraphBox* graph, GraphMargins* m);
// Titles, y-axis marks mapped onto the rows of onto, and the legend, whose
// entry symbols draw_symbol draws for variable k in its 570-column strip.
void gph_chart_annotate(const ChartSpec* s, const GraphMargins* m, const GraphBox* onto,
                        void (*draw_symbol)(const ChartSpec*, int k, const GraphBox* strip, void* ctx),
                        void* ctx);
// The caption of group g under the columns left..right.
void gph_chart_caption(const ChartSpec* s, const GraphMargins* m, int g, int left, int right);
// The row of a value, truncated.
int gph_chart_row(const ChartSpec* s, double v);
// Posts r(gbox), r(ymin), r(ymax), r(ay), r(by) and _result(1..4) after
// clearing r().
void gph_chart_post(const ChartSpec* s, const GraphBox* gbox);
