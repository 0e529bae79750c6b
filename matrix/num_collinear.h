// Collinear regressors, decided free of the regressors' units and means.
#pragma once

#include "matrix/num_rank.h"

// A spread no larger than this fraction of the mean's size is what rounding
// leaves of a constant variable (some thousands of units in the last place,
// as a mean summed over thousands of observations carries): the variable
// counts as constant.
inline constexpr double NUM_ZERO_SPREAD = 1e-12;

// Whether a variable of this mean and variance (about the mean, per
// observation) is constant but for rounding.
bool num_spread_negligible(double variance, double mean);

// Sweeps the block first..last (absolute indices) of a matsize-strided
// cross-product matrix after num_rank_decide has set aside the regressors
// it does not keep. With means (a model with a constant), the block holds
// the cross-products about the means of n observations (of total weight n);
// without means (no constant), raw cross-products, judged as they stand. On
// return the block holds the inverse of the kept regressors' block; a
// dropped regressor's row and column are 0. source gives the decision the
// sums' rounding and the data behind them (block column c is the data's
// column c). Returns 0, 9801 or the data pass's code.
int num_collinear_sweep(double* a, int first, int last, const double* means, double n,
                        const NumRankSource& source = NumRankSource{});

// The carrier's coefficient a on a column kept about the means, or 0 where
// its part there (|a| times the root of the column's sum of squares about
// its mean, kept_sum) is rounding of the carrier's (carrier_sum).
double num_carrier_share(double a, double kept_sum, double carrier_sum);
// The constant's combination of columns (k weights) with each share that
// adds less than rounding to the constant (|weight| times rms, the
// column's root mean square as it stands) set to 0.
void num_constant_trim(double* cons, int k, const double* rms);

// The same for a model without a constant, from the block's cross-products
// about the means (of n observations of total weight n) and the means; the
// columns kept are num_rank_decide's without a constant (about the means
// with the carrier of the constant when the columns span it, as they stand
// otherwise). On return the block
// holds the inverse of the kept columns' cross-products about zero: built
// from the sums about the means when the columns span the constant, else
// swept from the sums about zero; a dropped column's row and column are 0.
// With cy (the dependent variable's cross-products about its mean with each
// column, relative to first) and its mean my, coef (relative to first)
// receives the least-squares coefficients of the dependent variable on the
// kept columns, 0 for the dropped ones (about the means when the columns
// span the constant). cons (relative to first), when given, receives the
// constant as a combination of the kept columns when they span it, else
// zeros. Returns 0, 9801, or 1400 (after its message) when the sums about
// zero overflow.
// about_means, when given (k entries), receives 1 for each kept column
// other than the carrier: the columns a fit with a constant keeps about
// their means, so that such a fit reads this decision, not another.
int num_collinear_sweep_raw(double* a, int first, int last, const double* means, double n, const double* cy,
                            double my, double* coef, double* cons = nullptr,
                            const NumRankSource& source = NumRankSource{}, unsigned char* about_means = nullptr);
