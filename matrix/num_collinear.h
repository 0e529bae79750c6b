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

// The same for a model without a constant, from the block's cross-products
// about the means (of n observations of total weight n) and the means. A
// column goes only when it lies within the tolerance of the span of the
// columns kept before it, measured on its own size: its spread about its
// mean where the columns make up the constant, its size about zero where
// they do not. The columns are first judged about the means (each column
// against its own spread; a column constant but for rounding is the
// constant's direction); when a column dropped there is the constant and
// kept columns but for rounding (a column of one value, a shift of a kept
// column, the last of a set of dummies), it is kept as well, and the kept
// columns make up the constant. Otherwise nothing spans the constant and
// every column is judged again on its sums about zero. On return the block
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
int num_collinear_sweep_raw(double* a, int first, int last, const double* means, double n, const double* cy,
                            double my, double* coef, double* cons = nullptr);
