// Data ranges of a plot's variables: the x range and one range per y
// variable, widened where they would be empty or a single point.
#pragma once

// Over observations first..last where the if-condition holds, x is not
// missing and at least one y is: x's range, and each y's range over its
// own non-missing values. The variables are the parsed varlist's, x the
// last and the y variables the ones before it (ymin and ymax hold one
// entry each). x's range is then fixed with gph_range_fix. The number of
// those observations that their weight lets into a graph (gph_obs_weight)
// goes to *used when it is given. 0, or the Break flag's value.
int gph_textplot_ranges(int first, int last, double* ymin, double* ymax, double* xmin, double* xmax,
                        int* used = nullptr);
// A range of one value becomes value - 1 to value + 1; a range that found
// no data (the minimum still missing) becomes -1 to 1.
void gph_range_fix(double* min, double* max);
// gph_range_fix on each of the n y ranges.
void gph_textplot_fix_all(int n, double* ymin, double* ymax);
// Every y range becomes the smallest minimum to the largest maximum of the
// n, then each is fixed.
void gph_textplot_common(int n, double* ymin, double* ymax);
