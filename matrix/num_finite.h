// The refusal of sums that overflowed: an estimator cannot go on from them.
#pragma once

// Looks at the rows x cols block of a stride-strided array (a flat list is
// one row) and returns 1400 after its message when any value is not finite
// or lies in the range of the missing values, else 0. Estimators call it
// on their sums before anything is printed.
int num_require_finite(const double* a, int rows, int cols, int stride);
