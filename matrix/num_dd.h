// Sums of products held to about twice a double's precision (a high and a low part), and the inverse and sandwich built from them.
#pragma once

#include <cmath>

// Adds a x b to the sum held as *hi + *lo: the product's rounding error
// (fma) and that of the addition (two-sum) go to *lo.
inline void num_dd_add_product(double* hi, double* lo, double a, double b) {
    const double p = a * b;
    const double pe = std::fma(a, b, -p);
    const double t = *hi + p;
    const double bb = t - *hi;
    *lo += ((*hi - (t - bb)) + (p - bb)) + pe;
    *hi = t;
}

// Adds a x b x c the same way (the rounding of a x b scaled by c joins *lo).
inline void num_dd_add_product3(double* hi, double* lo, double a, double b, double c) {
    const double q = a * b;
    num_dd_add_product(hi, lo, q, c);
    *lo += std::fma(a, b, -q) * c;
}

// Adds a x b / d the same way.
inline void num_dd_add_quotient(double* hi, double* lo, double a, double b, double d) {
    const double q = a * b;
    const double qe = std::fma(a, b, -q);
    const double r = q / d;
    const double re = (std::fma(-r, d, q) + qe) / d;
    const double t = *hi + r;
    const double bb = t - *hi;
    *lo += ((*hi - (t - bb)) + (r - bb)) + re;
    *hi = t;
}

// x (k x k, row-major), the inverse of the symmetric B = hi + lo on the
// positions whose diagonal in x is not 0 (the others stay 0), taken from
// the digits the sums hold: each step adds x (I - B x), the residual formed
// to twice a double's precision, so an inverse that a sweep of hi left with
// cond(B) times the unit roundoff comes out to about the unit roundoff.
void num_dd_refine_inverse(const double* hi, const double* lo, int k, double* x);

// v + v_lo = x M x (k x k, row-major), M = hi + lo symmetric, each product
// summed to twice a double's precision: a meat whose terms cancel along x's
// large directions keeps its digits there. v_lo (the low parts) may be null.
void num_dd_sandwich(const double* x, const double* hi, const double* lo, int k, double* v, double* v_lo);
