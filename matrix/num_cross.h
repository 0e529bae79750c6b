// Sums of products over a block of observations stored row by row, several sums advancing per vector instruction.
#pragma once

// A block's rows are stored observation by observation: row t is
// rows[t * stride] .. rows[t * stride + stride - 1], the stride a multiple
// of NUM_CROSS_LANES (columns past the data are padding). Every sum adds
// its products one at a time in observation order onto its start, as a
// loop over its one column would, so the sums are those of such a loop to
// the bit; the speed comes from taking four or eight columns side by side.
constexpr int NUM_CROSS_LANES = 4;

// The stride of rows of ncols columns.
inline int num_cross_stride(int ncols) { return (ncols + NUM_CROSS_LANES - 1) / NUM_CROSS_LANES * NUM_CROSS_LANES; }

// For r = 0 .. 3 and j0 <= j < j1 (multiples of NUM_CROSS_LANES):
// sums[r * stride + j] = start + the sum over t < n of
// w[t * stride + r] * rows[t * stride + j], where start is the value in
// sums when accumulate is set, else 0.
void num_cross_rows4(const double* rows, int stride, const double* w, int n, int j0, int j1, double* sums,
                     bool accumulate);
// For 0 <= j < stride: sums[j] = start + the sum over t < n of
// v[t] * rows[t * stride + j], start as above.
void num_cross_row1(const double* rows, int stride, const double* v, int n, double* sums, bool accumulate);

// Lays out n observations of ncols columns (column j at cols[j * col_stride])
// row by row: rows[t * stride + j]. The padding columns are left as they are.
void num_cross_transpose(const double* cols, long col_stride, int ncols, int n, double* rows, int stride);
