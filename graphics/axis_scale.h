// Axis scales: the nice tick scale of a data range, tick marks and tick labels.
#pragma once
#include "graphics/graph_box.h"

// count ticks lo, lo + step, ..., the last being hi.
struct NiceScale {
    int count = 0;
    double lo = 0, hi = 0, step = 0;
};

// The scale with at most nmax ticks (nmax >= 3) whose end ticks lie closest
// to min and max (min < max). Returns 1, leaving s alone, when the range or
// its width is not a finite double or no scale has finite end ticks; 0
// otherwise.
int gph_nice_scale(double min, double max, int nmax, NiceScale* s);
// The candidate with k ticks, end ticks far outside the data dropped, and
// its score (the distance of its ends from the data's).
void gph_nice_try(double min, double max, int k, NiceScale* s, double* score);
// The first step of 1, 2 or 5 times a power of ten that covers the data
// with fewer than k ticks, and the k ticks around the data.
void gph_nice_step(double min, double max, int k, NiceScale* s);
// The relative precision of values held as floats and as doubles.
constexpr double GPH_FLOAT_UNIT = 0x1p-23, GPH_DOUBLE_UNIT = 0x1p-52;
// The rounding noise that a tick loop started at lo carries: |lo| times the
// coarser of unit, the relative precision of the data the axis shows, and
// lo's own (a float's when lo is a float's value, the first tick often
// being the data's minimum). A mean of floats is no float's value, but it
// carries a float's noise: unit says so.
double gph_tick_noise(double lo, double unit);
// Sets value, a tick of a loop started at lo by steps of step, to 0 when it
// is only rounding noise: below 1e-15, or within that noise of 0.
void gph_snap_zero(double* value, double step, double lo, double unit);
// Mode 1 labels a vertical axis from a left strip, -1 from a right strip,
// 0 a horizontal axis. text is trimmed of blanks in place.
void gph_tick_label(const GraphBox* strip, char* text, int pos, int mode);
void gph_tick_mark(const GraphBox* strip, int pos, int mode);
