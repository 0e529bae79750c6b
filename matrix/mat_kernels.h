// Kernels on named matrices of the current matrix type: products, inverses, maps and blocks.
#pragma once

// Each returns 0 (or the pending Break code), 950 when the heap is full,
// 9801 when a work array cannot be allocated, and 908 or 503 after their
// messages. Work arrays are matsize x matsize (w) or matsize (v) doubles.

// Product flags: bit 0 transposes B, bit 1 transposes A; bits 2-3 the mode:
// 0 the product, 1 columns of op(A) scaled by B's first row, 2 rows of
// op(B) scaled by A's first row, 3 op(A) scaled on both sides by B's first row.
enum MatProductFlags : int {
    MAT_TRANSPOSE_B = 1, MAT_TRANSPOSE_A = 2,
    MAT_SCALE_COLS = 4, MAT_SCALE_ROWS = 8, MAT_SCALE_BOTH = 12
};
int mat_product(const char* result, const char* a, const char* b, int flags, double* w);
int mat_product_alloc(const char* result, const char* a, const char* b, int flags);
int mat_scaled_identity(const char* name, int n, double v);
int mat_diag_from_vec(const char* result, const char* vec);
int mat_diag_from_vec_work(const char* result, const char* vec, double* w);
int mat_syminv(const char* result, const char* src, double* w);
int mat_syminv_alloc(const char* result, const char* src);
// Replaces the matrix by its eigenvectors (columns) and stores the
// eigenvalues, descending, as a row under values; 9802 when it fails.
int mat_symeigen(const char* name, const char* values);
int mat_symeigen_work(const char* name, const char* values, double* w, double* v);
int mat_map(const char* result, const char* src, double (*fn)(double));
int mat_map2(const char* result, const char* a, const char* b, double (*fn)(double, double));
int mat_sub_block(const char* result, int nrows, int ncols, const char* src, int r0, int c0, double* w);
int mat_sub_block_alloc(const char* result, int nrows, int ncols, const char* src, int r0, int c0);
// Sum of the diagonal of the matrix of that type (0 when absent); the
// current matrix type is left as it was.
double mat_trace(const char* name, int type);
// Orthonormalises the rows of A by modified Gram-Schmidt, applying the same
// row operations to B: 9999 for different row counts, r + 2 for a row r of
// zero length, else the Break code.
int mat_gram_schmidt_rows(const char* a, const char* b);
