// Matrix-language operations on named matrices and the matrix functions of expressions.
#pragma once

// Every operation takes internal names (kind letter and name), stores its
// result with names under r and returns 0 or a return code after its
// message. r may equal an operand. f is the no-drop flag; w the matsize x
// matsize work array of the evaluation.
int mat_from_scalar(const char* r, bool placeholder, double value, bool drop_first);
int mat_op_identity(const char* r, double* w, double n);
int mat_op_constant(const char* r, double rows, double cols, double z, double* w);
int mat_op_add(const char* r, const char* a, const char* b, bool f, double* w);
int mat_op_scale(const char* r, const char* a, double s, bool f, double* w);
int mat_op_transpose(const char* r, const char* a, bool f, double* w);
int mat_op_mul(const char* r, const char* a, const char* b, bool f, double* w);
int mat_op_join_cols(const char* r, const char* a, const char* b, bool f, double* w);
int mat_op_join_rows(const char* r, const char* a, const char* b, bool f, double* w);
int mat_op_kron(const char* r, const char* a, const char* b, bool f, double* w);
int mat_op_syminv(const char* r, const char* a, double* w);
int mat_op_corr(const char* r, const char* a, bool f, double* w);
int mat_op_diag(const char* r, const char* v, bool f, double* w);
int mat_op_vecdiag(const char* r, const char* a, bool f, double* w);
int mat_op_cholesky(const char* r, const char* a, bool f, double* w);
int mat_op_inv(const char* r, const char* a, bool f, double* w);
int mat_op_sweep(const char* r, const char* a, double k, bool f, double* w);
int mat_op_get(const char* r, const char* name, double* w);
// A[r1..r2, c1..c2] with 1-based bounds (missing for an omitted one).
int mat_op_submatrix(const char* r, const char* a, double r1, double r2, double c1, double c2,
                     double* w);
int mat_extract_block(const char* r, const char* a, int r1, int c1, int r2, int c2, double* w);
// The 1-based position (first, and last when asked) that a row (side 1) or
// column (side 2) name or an equation ("eq:") names.
int mat_subscript_pos(int* first, int* last, const char* a, int side, const char* text);
// Inverse of the square matrix a into the already created n x n full matrix
// r, by LU decomposition; 504 when singular, 9801 without work arrays.
int mat_lu_invert(const char* r, const char* a, double* w);
// A copy of a matrix of the current estimation results ("_b", "VCE" or
// another) with its coefficient names under the user work matrix "<mat1>".
int mat_get_result(const char* name, double* w);

// Scalar functions of matrices; missing where they have no value.
double mat_fn_trace(const char* a);
double mat_fn_det(const char* a);
double mat_fn_diag0cnt(const char* a);
double mat_fn_mreldif(const char* a, const char* b);
double mat_fn_rowscols(bool columns, const char* a);
double mat_fn_namenumb(bool columns, const char* a, const char* text);
double mat_fn_el(const char* a, double i, double j);
