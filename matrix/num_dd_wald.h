// The Wald quadratic form of linear restrictions on coefficients whose variance is the inverse of sums held to twice a double's precision, taken from the sums.
#pragma once

// *form = d' (R A^-1 R')^-1 d for the nq rows R (nq x m, row-major, linearly
// independent) and the symmetric positive definite A = hi + lo (m x m,
// row-major). With P = [R; E], E the unit rows that complete R best, the
// inverse of R A^-1 R' is the complement of the E block of P^-T A P^-1, so
// A^-1 is never formed: along A's near-dependent direction A^-1, and so
// R A^-1 R', is held only to cond(A) times the precision of its elements,
// and inverting R A^-1 R' would multiply that by cond(A) again. Each sum is
// held to twice a double's precision. False when P or the E block is
// singular in doubles, or the E block is itself nearly singular (some
// 1/(1-R^2) within it above NUM_DD_PRECISE_ABOVE): the complement would
// then lose what the inverse of A loses, and the caller reads A^-1.
bool num_dd_wald_form(const double* hi, const double* lo, int m, const double* rows, int nq, const double* d,
                      double* form);

// The same for the sandwich V = A^-1 M A^-1 (M = meat_hi + meat_lo, m x
// m): d' (R V R')^-1 d = (S d)' K^-1 (S d), S as above and K the meat of
// the restrictions' terms, H (P^-T M P^-1) H' with H = [I, -B_RE B_EE^-1],
// K^-1 (S d) refined to a pair. False as above, or when K is singular.
bool num_dd_sandwich_wald_form(const double* hi, const double* lo, const double* meat_hi, const double* meat_lo,
                               int m, const double* rows, int nq, const double* d, double* form);
