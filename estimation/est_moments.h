// Moment matrices: the weighted cross products of the command's varlist over the estimation sample.
#pragma once
#include <cfloat>
#include <cstddef>
#include <vector>

#include "data/num_sums.h"
#include "matrix/num_combination.h"
#include "matrix/num_rank.h"

struct EstModel;
struct EstSampleVars;

// Work arrays are matsize-strided: W(i, j) is W[i * matsize + j]. Index 0
// stands for the constant and index i (1 to k) for the i-th variable of the
// model's varlist. On return W(0, 0) is the number of observations (the sum of
// the weights for frequency, importance and probability weights; the count
// for analytic weights and without weights), W(0, i) = W(i, 0) the weighted
// sum of variable i, and W(i, j) the weighted sum of x_i x_j, or of
// (x_i - mean_i)(x_j - mean_j) in the deviation form. Both triangles are
// filled. Analytic weights are rescaled to sum to the number of
// observations, and the rescaled weights are written back into the weight
// variable of the sample; the sums themselves are taken with the weights
// as given and moved to that scale once they are complete
// (num_sum_to_count), so that rescaling rounds no addend.


// Marks the model's sample into *sample (into "(e)" prepared by
// est_esample_reset when use_e is 1, else into a temporary marker; extra_var, when not 0, is a further
// variable whose missing value or empty string excludes an observation) and
// accumulates W. show_obs prints "(obs=N)"; means prints it and the table of
// means, standard deviations, minima and maxima (in the variables' display
// formats with use_formats). deviation (null for none) points to a byte that
// asks for the deviation form when non-zero (MAT_DEVIATION_ONE_PASS: taken
// in one pass, below). Returns 0, the Break code, or an
// error code (908, 9801, 401, 2000, 1400, or a code of the sample marking);
// for an estimator (use_e 1) a sum that is not finite gives 1400. With
// iweights_any_sum (matrix accum), importance weights without the deviation
// form may sum to a non-positive number, and the checks on the number of
// observations and the means table are skipped.
// exact (may be null) receives, in the one-pass deviation form, per
// variable whether its deviation sums are exact (mat_accum_cross).
int mat_accum_moments(const EstModel& model, EstSampleVars* sample, int use_e, double* W, int show_obs, int means,
                      int use_formats, const unsigned char* deviation, int extra_var, bool iweights_any_sum = false,
                      std::vector<unsigned char>* exact = nullptr);
// The same with the caller's minimum and maximum arrays (matsize floats each,
// indexed like W; entry 0 is not used).
int mat_accum_moments_run(const EstModel& model, EstSampleVars* sample, int use_e, double* W, int show_obs,
                          int means, int use_formats, const unsigned char* deviation, int extra_var, float* min,
                          float* max, bool iweights_any_sum = false, std::vector<unsigned char>* exact = nullptr);

// The number of observations an estimator takes from a sum of frequency or
// importance weights is held as a 32-bit count: a sum beyond 2147483647
// gives 1400 ("numerical overflow") rather than a count cut short.
int est_weight_count_check(double sum);

// How the accumulation treats analytic and probability weights.
enum MatAccumScale {
    // Analytic weights are rescaled to sum to the number of observations
    // (after the "(sum of wgt is ...)" line) and written back into the
    // sample's weight variable; probability weights are taken as they are.
    MAT_SCALE_AWEIGHTS = 0,
    // Analytic and probability weights alike count as scaled to sum to the
    // number of observations; the weight variable is left as it is and
    // nothing is printed (the sample preparation of likelihood estimators).
    MAT_SCALE_TO_COUNT = 1,
};

// The deviation form in one pass: sums about centres near the first
// block's means (values with few significant bits, so that deviations of
// counts and dummies stay exact), moved to the means (S - d d'/N, d the
// sums of the deviations from the centres). Where a centre lies more than
// a quarter of a standard deviation from its mean (the data sorted), a
// second pass takes the sums about the means; so the cross-products are as
// exact as two passes' (MAT_DEVIATION_ROUNDING), and the sums of the values
// are exact in both.
inline constexpr int MAT_DEVIATION_ONE_PASS = 2;
// The relative rounding of the cross-products of the deviation forms
// against the lengths of their columns about the means: a half unit in the
// last place of each product and the block sums' rounding (some units over
// a block of up to 4096 observations, independent from block to block),
// with a sixteenth more for centres a quarter of a standard deviation out.
inline constexpr double MAT_DEVIATION_ROUNDING = 2 * DBL_EPSILON;

// The one-pass form's centre for the deviations of n values (n > 0): a
// value near their mean with few significant bits (a multiple of a power
// of two between 1/32 and 1/16 of their spread), so that deviations of
// values on a coarse grid (counts, dummies, money) and their products stay
// exact; the first value where the values do not spread.
// grid (may be null) receives the power of two the centre is a multiple of
// (1 where the centre is a whole number or the first value).
double mat_short_centre(const double* x, int n, double* grid = nullptr);
// Whether sums about a centre keep the digits of sums about the mean:
// total the sum of the weights, centred the sum of squares about the mean
// and deviation the sum of the weighted deviations from the centre. False
// (a second pass about the mean is due) where the centre lies more than a
// quarter of a standard deviation from the mean.
bool mat_centre_near_mean(double total, double centred, double deviation);

// Accumulates W over the model's sample that est_mark_sample marked (in
// mode 1 over the marker's sample when there is no sample code).
// count (may be null) receives the number of observations in the sample.
// minmax also fills min and max (as floats; min starts at the float missing
// value and max at its negation). mode 1 reads the varlist in its order;
// mode 2 replaces the first variable by its 0/1 outcome indicator (the sample
// code minus 1). Returns 0, the Break code or 9801.
// With MAT_SCALE_TO_COUNT and no deviation form, exact (may be null)
// receives MatPlainRows::exact per variable; in the one-pass deviation form
// (one pass taken), whether the variable's deviation sums are exact (whole
// values and weights, totals within 2^52 units of its centre's grid
// squared); otherwise all 0.
int mat_accum_cross(const EstModel& model, const EstSampleVars& sample, int* count, double* W, float* min,
                    float* max, int minmax, int mode, int deviation, MatAccumScale scale = MAT_SCALE_AWEIGHTS,
                    std::vector<unsigned char>* exact = nullptr);
// The observations of a block of the accumulation of k variables.
int mat_accum_block_rows(int k);
// The number of doubles of the block buffer that mat_accum_cross_work needs
// for k variables.
long mat_accum_block_doubles(int k);
// mat_accum_cross with the caller's block buffer.
int mat_accum_cross_work(const EstModel& model, const EstSampleVars& sample, int* count, double* W, float* min,
                         float* max, int minmax, int mode, int deviation, double* block,
                         MatAccumScale scale = MAT_SCALE_AWEIGHTS, std::vector<unsigned char>* exact = nullptr);

// The running sums of the sample preparation's W (MAT_SCALE_TO_COUNT, no
// deviation form) over k variables, blocks of up to rows observations at a
// time: a block's values row by row (x) and weighted (wx), the running
// totals of w x_i x_j (row i, column j of totals) added in observation
// order, and the compensated sums of w x_i (first) and of w, each addend
// in the lane it has in one run over the whole sample; so no total depends
// on how the sample is blocked.
struct MatPlainRows {
    int k, stride;
    std::vector<double> x, wx, totals;
    std::vector<NumRunSum> first;
    NumRunSum weights;
    MatPlainRows(int nvars, int rows);
    // Lays out the block's n values row by row: variable i of observation t
    // at x0[i * col_stride + t].
    void load(const double* x0, long col_stride, int n);
    // Adds w[t] x_i[t] (x_i[t] at x0[i * col_stride + t]) to first[i] and
    // w[t] to weights.
    void add_first(const double* x0, long col_stride, const double* w, int n);
    // Adds w[t] x_i[t] x_j[t] (the weighted value rounded first) to the
    // totals of the lower triangle j <= i.
    void add_products(const double* w, int n);
    double product(int i, int j) const { return totals[static_cast<size_t>(i) * stride + j]; }
    // A whole block: add_first, load and add_products.
    void add_block(const double* x0, long col_stride, const double* w, int n);
    // W (matsize ms) as mat_accum_cross leaves it from the same sums.
    void store(double* W, int ms) const;
    // Whether the totals of products of variable i (a regressor: i >= 1)
    // with itself and every other such variable are exact, once the sums
    // are complete: all its values and the weights whole numbers, its
    // squares' total below 2^52 (counts and dummies).
    bool exact(int i) const;
    // Set by a caller whose weights are all 1: they are not looked at.
    bool unit_weights = false;

private:
    std::vector<unsigned char> whole_;   // per variable: every value so far a whole number
    bool weights_whole_ = true;          // every weight so far a whole number, none negative
};

// The preparation's W formed by an earlier pass over the same sample (the
// binary outcome check's), for a model of k variables: put keeps it; take
// hands it to the next accumulation of the same k variables, once, and
// false when there is none; clear drops it.
// take's exact (may be null) receives MatPlainRows::exact for variables
// 0 .. k - 1 (0 for the first).
bool mat_prepared_put(const MatPlainRows& rows);
bool mat_prepared_take(double* W, int ms, int k, std::vector<unsigned char>* exact = nullptr);
void mat_prepared_clear();

// One observation as a row of the moment matrix: false when the observation
// is outside the sample; otherwise row[0] is its weight and row[1..k] the
// varlist's values (mode 2: row[1] is the outcome indicator, then the
// varlist from its second variable).
bool mat_sample_row(const EstModel& model, const EstSampleVars& sample, int obs, double* row, int mode);

// Stores the 1 x k matrix "s2" of the second moments about the means,
// v(i) = W(i, i)/N - m_i^2 with N = W(0, 0) and m_i = W(0, i)/N; when
// centred is set (W already holds deviations) the square term is left out.
// A negative v(i) (rounding) becomes 0. Returns 2000 (no message) unless
// N > 1, 9801 or 950 when memory or the heap is short, else the Break code.
int mat_store_s2(const double* W, int k, int centred);
// The same with the caller's vector of matsize doubles.
int mat_store_s2_work(const double* W, int k, int centred, double* v);

// The model's columns behind its sums, for the rank decision to settle a
// column from the data: the decision's column c is the model's variable
// first + c (0-based in the varlist), over the sample as mat_accum_cross
// reads it in mode; the weights are taken scaled to the total the sums
// have (total), as every accumulation scales them.
// It also says whether a column is of one value over the sample, reading
// that column alone, and reads a combination of columns that makes up the
// constant against the data.
class MatRankData : public NumRankData, public NumOneValue, public NumCombinationData {
public:
    MatRankData(const EstModel& model, const EstSampleVars& sample, int mode, int first, double total)
        : model_(model), sample_(sample), mode_(mode), first_(first), total_(total) {}
    int residual_moments(const int* use, const double* a, int nuse, const double* mean, double* sums) override;
    int combination_residuals(const int* use, const double* hi, const double* lo, int nuse, double* g,
                              double* worst) override;
    int one_value(int c, bool* one) override;

private:
    const EstModel& model_;
    const EstSampleVars& sample_;
    int mode_;
    int first_;
    double total_;
};
