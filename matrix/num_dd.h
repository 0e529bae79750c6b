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

// The rounding error of p = a x b (p + error = a b exactly, barring
// overflow), without a fused multiply-add: Dekker's split of each factor
// into halves whose products are exact.
inline double num_dd_product_error(double a, double b, double p) {
    constexpr double SPLIT = 134217729.0;  // 2^27 + 1
    const double ca = SPLIT * a, cb = SPLIT * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// Adds x(l) (y(j) + ey(j)) to each element (j, l) of the k x k row-major
// sums hi + lo: each product's rounding error joins lo, with x(l) ey(j)
// (ey the rounding error of y, or 0). A term c x x' comes in as y = c x
// rounded and ey its error, so every element is summed from the exact
// term; the lower triangle (l <= j) holds the sum of the symmetric terms.
// Runs once per observation, with fused multiply-adds where the processor
// has them.
void num_dd_add_outer(double* hi, double* lo, const double* x, const double* y, const double* ey, int k);

// Above this factor B(j,j) B^-1(j,j) (1 / (1 - R^2) of column j on the
// others) an inverse taken from plain sums of products, and the variances
// and leverages read from it, lose more than 1e-11 of their size: a fit
// sums its products again to twice a double's precision.
inline constexpr double NUM_DD_PRECISE_ABOVE = 1e5;

// x (k x k, row-major), the inverse of the symmetric B = hi + lo on the
// positions whose diagonal in x is not 0 (the others stay 0), taken from
// the digits the sums hold: each step adds x (I - B x), the residual formed
// to twice a double's precision, so an inverse that a sweep of hi left with
// cond(B) times the unit roundoff comes out to about the unit roundoff.
// With x_lo given (k x k, written) the inverse is kept as x + x_lo, the
// residual is formed from both parts and one step more is taken, so the
// pair holds the inverse to about cond(B) times the square of the unit
// roundoff: a quadratic form along B's near-dependent direction keeps its
// digits.
void num_dd_refine_inverse(const double* hi, const double* lo, int k, double* x, double* x_lo = nullptr);

// v + v_lo = x M x (k x k, row-major), M = hi + lo symmetric, each product
// summed to twice a double's precision: a meat whose terms cancel along x's
// large directions keeps its digits there. v_lo (the low parts) may be null.
void num_dd_sandwich(const double* x, const double* hi, const double* lo, int k, double* v, double* v_lo);
