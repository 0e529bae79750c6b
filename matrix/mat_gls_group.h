// Group kernel of matrix glsaccum: the weighted cross products X' Omega X of one group's observations.
#pragma once

// One group of observations of kp columns each: X row-major (row t at
// X + t * kp), r[t] the 0-based row of observation t in the weighting matrix
// W (wdim x wdim, row-major, symmetric), and sw[t] the square root of its
// weight (sw null: no weights). For rows t = t0 .. t1 - 1 and every u <= t,
// with omega = W(r_t, r_u) sw_t sw_u, adds omega (x_t x_u' + x_u x_t') when
// u < t and omega x_t x_t' when u = t to the lower triangle of A
// (A[p * lda + q], q <= p). Successive ranges covering the whole group give the lower
// triangle of X' Omega X; a long group can thus be split between polls.
// v is scratch of kp doubles.
void mat_gls_group_accum(int kp, const double* X, const int* r, const double* sw,
                         const double* W, int wdim, int t0, int t1, double* v, double* A,
                         int lda);
