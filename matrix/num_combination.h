// The constant as a combination of columns that make it up, held to twice a double's precision and refined in the data.
#pragma once

#include <cmath>

#include "matrix/num_dd.h"

// The columns' values as the fit reads them, for a combination's pass over
// the sample. Implemented by the fits, which read the data.
struct NumCombinationData {
    virtual ~NumCombinationData() = default;
    // One pass for the combination hi + lo (nuse shares) of the columns
    // use: at each observation e = sum_u (hi_u + lo_u) x_u - 1, formed to
    // twice a double's precision; g[u] = sum w x_u e, the weights as the
    // fit takes them and scaled as its sums are; *worst the largest |e|
    // relative to sum_u |hi_u x_u|. Returns 0, the Break code or 9801.
    virtual int combination_residuals(const int* use, const double* hi, const double* lo, int nuse, double* g,
                                      double* worst) = 0;
};

// The combination hi (nuse shares of the columns use, found from sums and
// so a few units in their last place off) refined until it makes up the
// constant at every observation to twice a double's precision: each step
// reads the residual's products with the columns in the data and solves
// the columns' cross-products about zero (gram, nuse x nuse, row-major,
// the same weights) for the correction, which goes into hi + lo as a pair.
// A combination that a double holds (dummies: all 1) comes out as it is,
// lo all 0; one that none holds (dummies times 0.1) keeps its remainder in
// lo. Where the steps stop gaining (the columns only nearly make up the
// constant), the best pair is kept. lo receives nuse values. Returns 0,
// the Break code or 9801.
int num_combination_refine(NumCombinationData* data, const int* use, int nuse, const double* gram, double* hi,
                           double* lo);

// The same from sums alone, where they are exact: gram (nuse x nuse,
// row-major) the columns' cross-products about zero and sums their totals
// under the same weights, whole numbers held exactly (whole values under
// whole weights: dummies, counts). Each step's residual sums - gram (hi +
// lo) is formed to twice a double's precision from them, so no pass over
// the data is needed.
void num_combination_refine_whole(const double* gram, const double* sums, int nuse, double* hi, double* lo);

// The shares cons of k columns (0 for the columns outside the combination;
// the data's column c is column c of the sums) refined either way: from
// the sums where every column in the combination is whole (whole[c], with
// its products and totals whole numbers as held), else in the data. raw
// holds the columns' cross-products about zero (row stride ld), totals
// their totals (null: not whole), low receives k low parts. Nothing is
// read where no share is set. Returns 0, the Break code or 9801.
int num_combination_refine_shares(NumCombinationData* data, const double* raw, int ld, const double* totals,
                                  const unsigned char* whole, double* cons, double* low, int k);

// sum_u (hi_u + lo_u) x_u - 1 at one row, x_u = at(u), formed to twice a
// double's precision (a zero value adds nothing: a dummy's zeros cost no
// arithmetic); *terms receives sum_u |hi_u x_u|. 0 where the pair is the
// constant's combination and the row is one of the data's.
template <class At>
inline double num_combination_row(const double* hi, const double* lo, int n, At at, double* terms) {
    double s = -1, e = 0, size = 0;
    for (int u = 0; u < n; ++u)
        if (const double v = at(u); v != 0) {
            num_dd_add_product(&s, &e, hi[u], v);
            e += lo[u] * v;
            size += std::fabs(hi[u] * v);
        }
    *terms = size;
    return s + e;
}

// The same for the row x (indexed by u).
inline double num_combination_excess(const double* hi, const double* lo, const double* x, int n) {
    double terms = 0;
    return num_combination_row(hi, lo, n, [x](int u) { return x[u]; }, &terms);
}

// Columns held in memory with unit weights: row i's column c at
// x[i * stride + c], n rows.
struct NumCombinationRows : NumCombinationData {
    const double* x = nullptr;
    int stride = 0;
    long n = 0;
    NumCombinationRows(const double* rows, int row_stride, long count) : x(rows), stride(row_stride), n(count) {}
    int combination_residuals(const int* use, const double* hi, const double* lo, int nuse, double* g,
                              double* worst) override;
};
