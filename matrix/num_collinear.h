// Collinear regressors, decided free of the regressors' units and means.
#pragma once

// A spread no larger than this fraction of the mean's size is what rounding
// leaves of a constant variable (some hundreds of units in the last place):
// the variable counts as constant.
inline constexpr double NUM_ZERO_SPREAD = 1e-13;

// Whether a variable of this mean and variance (about the mean, per
// observation) is constant but for rounding.
bool num_spread_negligible(double variance, double mean);

// Sweeps the block first..last (absolute indices) of a matsize-strided
// cross-product matrix, dropping each regressor that the others determine.
// With means (a model with a constant), the block holds the cross-products
// about the means of n observations (of total weight n), and a regressor
// constant but for rounding is dropped as well; a shift of any regressor
// leaves the decisions as they are. Without means (no constant), the block
// holds raw cross-products and is swept scaled to a unit diagonal, so the
// decisions do not depend on the regressors' scales. On return the block
// holds the inverse of the kept regressors' block; a dropped regressor's row
// and column are 0. Returns 0 or 9801.
int num_collinear_sweep(double* a, int first, int last, const double* means, double n);
