// The scatter engine: one series of points, y against x, in a plot box,
// with weighted or jittered markers, text markers, connecting lines,
// spikes, rug marks and median bands.
#pragma once
#include "graphics/graph_box.h"
#include "graphics/plot_options.h"

// How the points of a series are joined.
enum : int {
    GPH_CONNECT_NONE = 0,
    GPH_CONNECT_LINE = 1,
    GPH_CONNECT_MEDIANS = 2,      // median bands joined by lines
    GPH_CONNECT_SPLINE = 3,       // a cubic spline through the band medians
    GPH_CONNECT_STEP = 4,
    GPH_CONNECT_SPIKE = 5,        // to the second y variable
    GPH_CONNECT_SPIKE_CAP = 6,
    GPH_CONNECT_FORWARD = 7       // a line, broken where x decreases
};

struct ScatterSpec {
    // The data range along each axis, in data units (before logarithms).
    double ymin = 0, ymax = 0, xmin = 0, xmax = 0;
    double wmin = 0, wmax = 0;           // filled by gph_weight_range
    // The axis maps gph_scatter sets: row = ay * y + by, column = ax * x + bx.
    double ay = 0, by = 0, ax = 0, bx = 0;
    // Where the maps start: the minimums (after logarithms) at the bottom
    // row and left column; positions are measured from there
    // (gph_scatter_row, gph_scatter_col).
    double y0 = 0, x0 = 0;
    int row0 = 0, col0 = 0;
    GraphBox plot;                       // the text size is that of text markers
    GraphMarker marker;
    int first = 0, last = 0;             // the rows to plot
    int yvar = 0, xvar = 0;
    int series = 0;                      // the caller's own counter
    int y2var = 0;                       // the other end of spikes
    int connect = GPH_CONNECT_NONE;
    int sort_index = 0;                  // index column in plotting order, 0 for observation order
    int jitter = 0;                      // percent of the plot box's width
    int rug = 0;
    int rug_rows[2] = {0, 0};
    int rug_cols[2] = {0, 0};
    int density = 5;                     // spline segments per interval
    int bands = 0;                       // median bands
    int pen = 2;
    int trim = 8;                        // characters of a text marker
    int size = 100;                      // percent for weighted symbols and spike caps
    unsigned char ylog = 0, xlog = 0;    // the axis plots natural logarithms
    // The first of the command's two scratch long columns of observation
    // numbers (the second is the next variable): sort indexes of box plots
    // and the band pass work in them. 0 when the command has none.
    int scratch = 0;
};

// One usable observation of a series.
struct ScatterPoint {
    int obs = 0;
    int row = 0, col = 0;
    double x = 0, y = 0;                 // after logarithms
    double weight = 1;
};

// Draws the series: its markers, connecting lines or spikes, rug marks and
// median bands, in the series record's pen; sets the series record's axis maps. 0, or the
// Break flag's value.
int gph_scatter(ScatterSpec* spec);
// The axis maps of the series record's ranges onto its plot box (logarithms taken on
// a log axis): the minimum to the bottom row and left column.
void gph_scatter_maps(ScatterSpec* spec);
// The page row of y and the page column of x (after logarithms) on the maps
// of gph_scatter_maps.
int gph_scatter_row(const ScatterSpec* spec, double y);
int gph_scatter_col(const ScatterSpec* spec, double x);

// The last row of gph_sort_index's observations that qualified.
extern int g_gph_sorted_end;

// True when the command has weights.
bool gph_has_weights();
// The weight of obs in *w and whether obs enters the graph by it: without
// weights every observation enters with weight 1; with weights, only one
// whose weight is above 0 and not missing (0, negative and missing weights
// leave it out). Every family decides by this which observations it may
// draw and what they weigh, so that one with none left reports "no
// observations" alike.
bool gph_obs_weight(int obs, double* w);

// With weights, wmin and wmax become the range of the positive weights over
// observations first..last where the if-condition holds (wmin stays the
// missing value when there is none); without, nothing. 0, or the Break
// flag's value.
int gph_weight_range(ScatterSpec* spec, int first, int last);
// Fills rows first..last of the long column index with the observation
// numbers first..last: those where the if-condition holds (and check, when
// not 0, is not missing) from row first up, in observation order, the
// others from row last down; g_gph_sorted_end is the last row of the first
// kind, and those rows are then sorted by sort. The sort's return code.
int gph_sort_index(int sort, int index, int first, int last, int check);
// value, or its natural logarithm (missing for value <= 0) when log is set.
double gph_log_value(int log, double value);
// The observation of a row: the row itself, or its entry in the sort index;
// 0 when the entry is not an observation of the data.
int gph_scatter_obs(const ScatterSpec* spec, int row);
// Reads the point at obs: false unless the if-condition holds, x and y are
// not missing (nor their logarithms, on a log axis) and, with weights, the
// weight is above 0 and not missing.
bool gph_scatter_fetch(const ScatterSpec* spec, int obs, ScatterPoint* p);
// The series record's marker at a page position: its text (at the current text
// size) for a text marker, else its symbol.
void gph_marker_at(const ScatterSpec* spec, const ScatterPoint* p, int row, int col);
// True when v is a long variable of the data, fit to hold observation numbers.
bool gph_index_column_ok(int v);
