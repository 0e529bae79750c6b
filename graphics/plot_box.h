// Box plots: quartiles and adjacent values of a variable, the box drawn
// along either axis, and the quartile cross of two variables.
#pragma once
#include "graphics/plot_scatter.h"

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
