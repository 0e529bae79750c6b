// Median bands: the x range cut into equal bands, the (weighted) medians of
// x and y in each band joined by lines or by a natural cubic spline.
#pragma once
#include "data/num_sums.h"
#include "graphics/plot_scatter.h"

// The most bands, and so knots, of a series.
constexpr int GPH_MAX_BANDS = 200;

struct BandMedians {
    int count = 0;                       // knots found
    double mx[GPH_MAX_BANDS] = {};       // median x of each knot
    double my[GPH_MAX_BANDS] = {};       // median y
    // The spline on interval i at offset t from mx[i] is
    // my[i] + t * (b[i] + t * (c[i] + t * d[i])).
    double b[GPH_MAX_BANDS] = {};
    double c[GPH_MAX_BANDS] = {};
    double d[GPH_MAX_BANDS] = {};
};

// Finds the knots of the record's series: nothing (count 0) unless the range
// holds three rows or more, the series record has a sort index in x order, the x
// range is not a point and there are two bands or more (at most
// GPH_MAX_BANDS are used). The band lists go to the scratch column after
// the record's scratch column. 0, or the Break flag's value.
int gph_bands(const ScatterSpec* spec, BandMedians* work);
// Draws the knots joined by lines (connect kind 2) or the spline through
// them (kind 3, its density segments an interval), in the series record's pen and
// through its axis maps. 0, or the Break flag's value.
int gph_band_draw(const ScatterSpec* spec, BandMedians* work);
// The weighted median of x (of_y false) or y over the usable observations
// that rows first..last of the index column list in increasing order of
// that variable; total is their total weight, held at the power-of-two
// scale (GphSums) at which the weights are summed.
double gph_weighted_median(const ScatterSpec* spec, bool of_y, int index, int first, int last,
                           const NumLongSum& total, int scale);
// The natural cubic spline through the n knots (x increasing): its
// coefficients b, c, d on each interval (c holds n entries, c[n-1] = 0).
void gph_spline_natural(int n, const double* x, const double* y, double* b, double* c, double* d);
