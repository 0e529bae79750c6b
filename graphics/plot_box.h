// Box plots: quartiles and adjacent values of a variable, the box drawn
// along either axis, and the quartile cross of two variables.
#pragma once
#include <functional>

#include "data/num_sums.h"
#include "graphics/plot_scatter.h"

// The weighted quantiles at the shares num[i]/den (ascending) of total, the
// compensated sum of the weights over rows first..last, walked in order of
// the value: fetch(row, &v, &w) gives 1 when the row enters, with its value
// and weight (at total's scale), 0 when it does not, -1 to stop (Break).
// Quantile i is the value of the row at which the cumulative weight first
// exceeds its share of total; when the weight before that row equals the
// share exactly, the weighted mean of that row's value and the previous
// entered row's. The cumulative weight is compensated as total is, and the
// two compared through num_sum_times, so that equal weights give the
// quantiles of no weights. 1 when stopped, else 0.
int gph_weighted_quantiles(const NumLongSum& total, double den, const double* num, int count, int first,
                           int last, const std::function<int(int, double*, double*)>& fetch, double* out);

// The lower quartile, median and upper quartile (out[0..2]) of var over the
// observations in rows first..end of the long column index, which lists
// them in increasing order of var (missing values last). With weights the
// quartiles are weighted, observations of weight 0 or missing left out.
// 1 when fewer than two values (or no positive weight) are left, else 0;
// 0 at once on Break, which the caller checks.
int gph_quartiles(int var, int index, int first, int end, double out[3]);
// q[1..3] the quartiles over rows first..g_gph_sorted_end, q[0] and q[4]
// the lower and upper adjacent values: the most extreme values within 1.5
// interquartile ranges of the quartiles. 1 when there is no box, else 0.
int gph_box_quantiles(int first, int var, int index, double q[5]);
// Whether the observation of the row is out of reach when a > b: with
// weights also when its weight is not above 0 or is missing.
bool gph_beyond_limit(double a, double b, int row, int index);

// Draws a box plot of the series record's x variable along the columns, the box
// filling the plot box's rows (horizontal), or of its y variable along the
// rows, filling the columns. When q[0] is missing the five values are
// computed here (the series record's sort index is then used, when the box is
// horizontal, or rebuilt and dropped); otherwise q holds them. 0, the
// sort's return code, or the Break flag's value.
int gph_box_plot(ScatterSpec* spec, int horizontal, double q[5]);
// The quartile cross of the record's series: the five values of x (qx) and of
// y (qy), then lines through the medians spanning the interquartile ranges
// and bars at the adjacent values. Nothing is drawn for a series with fewer
// than two values. 0, a sort's return code, or the Break flag's value.
int gph_quartile_cross(ScatterSpec* spec, double qx[5], double qy[5]);
