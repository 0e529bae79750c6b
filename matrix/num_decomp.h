// Decompositions of work arrays: symmetric eigen, singular values, LU and Cholesky.
#pragma once

// Eigenvalues (descending, into d) and eigenvectors (columns of a, each
// with a non-negative element sum where the sum is not 0) of the symmetric
// n x n matsize-strided array a. 0; 1 when an eigenvalue does not converge
// in 30 iterations or the matrix holds a value that is not finite; 9801
// when the work vector cannot be allocated.
int num_symeigen(int n, double* a, double* d);
// The two stages: Householder reduction to tridiagonal form (d the
// diagonal, e the subdiagonal with e[0] = 0, z the transformation, here
// the same array as a) and the implicit QL iteration.
void num_tridiag_householder(int n, double* a, double* d, double* e, int stride);
int num_tridiag_ql(int n, double* d, double* e, double* z, int stride);
double num_fabs(double x);
double num_sign(double a, double b);
double num_pythag(double a, double b);

// Singular value decomposition A = U diag(w) V' of the m x n array u
// (row stride n, m >= n) by Golub and Reinsch: u is replaced by U, w gets
// the n singular values (unsorted, non-negative), v (n x n, stride n) gets
// V. 0; 430 when a value does not converge in 30 iterations; 1 on Break.
int num_svd(int m, int n, double* u, double* w, double* v);

// Crout LU decomposition in place of the n x n block of a matsize-strided
// array, with scaled partial pivoting (ties go to the later row). 0, or
// 504 for a row of zeros or a zero pivot; index receives the pivot rows.
int num_lu_decompose(double* a, int n, int* index, int* parity, double* scale);
// Solves with the decomposition; b is the right side and receives the
// solution.
void num_lu_solve(const double* a, int n, const int* index, double* b);

// Lower Cholesky factor of the symmetric n x n array a (row stride as),
// into l (row stride ls; zero above the diagonal). 0, or 506 when the matrix is not
// positive definite.
int num_cholesky(const double* a, int as, double* l, int ls, int n);
// The same for a scaled to a unit diagonal, a_ij / (sc_i sc_j) with sc_i =
// sqrt(a_ii), so that no column's units weigh on the others' rounding: a
// (n x n, row stride n) is scaled in place, l (row stride n) receives the
// factor and sc the n scales. False when a is not positive definite.
bool num_cholesky_unit(double* a, int n, double* l, double* sc);
// Solves l l' x = b in place of b, l (row stride n) the factor of
// num_cholesky_unit.
void num_cholesky_unit_solve(const double* l, int n, double* b);
