// Percentiles of a sample: the standard and alternative definitions, weighted percentiles, and order statistics.
#pragma once
#include <functional>
#include <vector>

// At most this many points per call.
constexpr int PCT_MAX_POINTS = 20;

// Replaces points[0..count-1] (ascending, in 0..scale) by the percentiles of
// the n values x[0..n-1] sorted ascending. With w (their weights in the same
// order, each above 0) the weighted definition is used, with their
// compensated total as the total weight, held at a scale at which it cannot
// overflow; otherwise the standard definition, or the alternative one
// (interpolating at (n+1)p) with altdef.
void pct_compute(const double* x, const double* w, long n, bool altdef, double scale, int count,
                 double* points);

// The same in two steps, for values that are not all at hand: the 1-based
// ranks (ascending, distinct) whose values the points need, then the
// percentiles from at(rank), the value of each of those ranks.
std::vector<long> pct_ranks(long n, bool altdef, double scale, int count, const double* points);
void pct_from_ranks(long n, bool altdef, double scale, int count, double* points,
                    const std::function<double(long)>& at);

// The check of a percentiles() list: 0, or 198 after its message.
int pct_check_list(int count, const double* points);
