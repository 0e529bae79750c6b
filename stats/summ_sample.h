// The sample of one variable for summarize and _pctile: its used values and weights, read a block at a time.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "data/num_sums.h"

// The weight of observation obs under the current command's weight
// expression into *w: -1 when it is missing or 0 (the observation is
// skipped), 402 after "negative weights encountered" when negative, 401
// after the non-integer frequency weight message, else 0.
int32_t summ_weight_fetch(double* w, int obs);
// The same test on a weight already evaluated.
int32_t summ_weight_check(double w);

// The statistics of one pass: count, sums, extremes and the weighted sum of
// squared deviations about the mean, without keeping the values (each chunk
// is reduced about its own mean, and the chunks are pooled). sum_w, sum and
// m2 are compensated sums of every weight, w x and w (x - mean)^2; sum_w is
// the count without weights; min is MISSING and max -MISSING when empty.
// Weights far from 1 are summed in units of a power of two near the first
// one (unit), so that equal weights of any size keep w x and w (x - mean)^2
// in range: sum_w, sum and m2 are then in those units (the true sums are
// them times unit), and their ratios are those of the true sums.
struct SummMoments {
    long count = 0;
    double sum_w = 0, sum = 0, m2 = 0;
    // The sum of w (x - sum / sum_w), in the same units: what the rounding
    // of the mean leaves over (0 when m2 is not summed).
    double dev = 0;
    double min = 0, max = 0;
    double unit = 1;
};

// The observations of the in-range where the if-condition holds and v is
// not missing (and, with weights, the weight is neither missing nor 0), in
// observation order, with the statistics of summ_moments.
struct SummSample {
    std::vector<double> x;     // the values
    std::vector<double> w;     // their weights; empty without weights
    std::vector<int32_t> obs;  // their observation numbers, when asked for
    SummMoments moments;
    long count() const { return static_cast<long>(x.size()); }
};

// The used observations of v a chunk at a time (at most SUMM_CHUNK), in
// observation order: values, weights (null without weights) and, when
// asked for, observation numbers.
constexpr int SUMM_CHUNK = 4096;
// Observations taken into a chunk together (a chunk never splits them).
constexpr int SUMM_GROUP = 256;
struct SummChunk {
    const double* x;
    const double* w;
    const int32_t* obs;
    int n;
};
// Calls body for every chunk: 0, or 401/402 (after their messages) at the
// first bad weight, or the Break code 1.
int summ_walk(int v, bool with_obs, const std::function<void(const SummChunk&)>& body);

// The compensated sums of one chunk, as the first pass of summ_moments and
// summ_gather forms them: the weights (with weights), w x, and about the
// chunk's mean the squared deviations (with_m2), its sum of weights, mean
// and the sum of w (x - mean).
struct SummChunkSums {
    NumCompSum w, wx, m2;
    double sum_w = 0, mean = 0, dev = 0;
};
// path 0 runs the lanes in SSE pairs, 1 in AVX2 registers, 2 in one
// AVX-512 register: the same lanes, the same bits.
void summ_chunk_sums(const SummChunk& c, bool with_m2, int path, SummChunkSums* o);
// The path summarize takes: the widest the processor has. force 0 to 2 sets
// it (no wider than can run), -1 puts it back, and the default only asks.
int summ_lanes_path(int force = -2);

// The deviation from the mean that the third and fourth moments are taken
// of: x - mean for the rounded mean sum / sum_w, less, where the mean swamps
// the spread (num_mean_swamps), what its rounding left over (dev / sum_w),
// which a mean of that size cannot hold itself: values of large mean keep
// their skewness and kurtosis.
struct SummCentre {
    double mean = 0, rest = 0;
    double deviation(double x) const { return (x - mean) - rest; }
};
SummCentre summ_moment_centre(const SummMoments& m);

// The statistics of v's used observations: 0, or 401/402, or the Break code.
// Without with_m2, m2 is left at 0 (one compensated sum fewer per value).
int summ_moments(int v, SummMoments* m, bool with_m2 = true);

// The variance of a sample from its weighted sum of squared deviations m2
// and sum of weights sum_w (both in units of `unit` weights), its reported
// number of observations n and whether its weights carry no count
// (scale_free: analytic and sampling weights, and the detail block under
// every kind): then the mean square m2 / sum_w times n / (n - 1), which a
// common factor of the weights leaves alone; otherwise m2 / (sum_w - 1)
// (no weights, frequency and importance weights). Missing when n <= 1 or
// when a sum of weights at or below 1 leaves no degree of freedom: never
// negative.
double summ_variance(double m2, double sum_w, double unit, double n, bool scale_free);

// The second pass of the detail statistics without weights: the sums of
// (x - mean)^3 and (x - mean)^4, and the values at the 1-based ranks asked
// for (ascending), found through a histogram of the values over [min, max]
// and a last pass that keeps only the values of the bins that hold them.
int summ_order_stats(int v, const SummMoments& m, const std::vector<long>& ranks, double* m3,
                     double* m4, std::vector<double>* values);

// Gathers the sample of v: 0, or 401/402 (after their messages) at the first
// bad weight, or the Break code 1. with_obs also keeps the observation
// numbers.
int summ_gather(int v, bool with_obs, SummSample* s);

// The sample's values in ascending order (ties in observation order) with
// their weights.
void summ_sort_weighted(const SummSample& s, std::vector<double>* xs, std::vector<double>* ws);
