// Numeric kernels of the function library: primitives, normal, gamma, beta and chi-squared.
#pragma once
#include <cstdint>

// Every kernel takes and returns doubles, keeps no state and prints nothing;
// a domain error or a failed iteration gives the double missing value
// (MISSING of data/missing.h). The kernels that search by bisection or by
// doubling count one poll step per step and end within a bounded number of
// steps; a pending Break does not cut them short.
// Each comment names the language function served and its argument order
// where it differs from the kernel's.

// --- Primitives that know the missing value ---
double num_sqrt_m(double x);              // sqrt(x): missing for x < 0
double num_ln_m(double x);                // ln(x), log(x): missing for x <= 0
double num_exp_m(double x);               // exp(x): missing above 709, 0 below -709
double num_pow_m(double x, double y);     // the operator x^y
double num_trunc(double x);               // int(x): truncation toward zero
double num_floor(double x);               // (internal) largest integer not above x
double num_round_to(double x, double y);  // round(x, y): x to a multiple of y, halves up
// (internal) x rounded to a 32-bit integer: 2147483647 for values at or above
// it and for missing, -2147483647 (the invalid-integer mark) at or below -2^31.
int32_t num_round_int(double x);
// (internal) One step of compensated summation: after sum = oldsum + a the
// caller passes (comp, sum, oldsum, a); the total is sum + *comp.
void num_sum_compensate(double* comp, double newsum, double oldsum, double a);

// --- Normal distribution and trigonometric functions ---
double num_normden(double z);             // normd(z); normd(z, s) divides by s
double num_normprob(double z);            // normprob(z)
// num_normprob of z[0] .. z[n-1] into out, each to the bit, several values'
// series computed side by side; with den, num_normden of each into den.
void num_normprob_n(const double* z, double* out, int n, double* den = nullptr);
// (internal) ln normprob(z) to full relative precision at any z: the far
// lower tail as -z^2/2 - ln sqrt(2 pi) + ln of the Mills ratio, finite long
// after normprob(z) underflows to 0; the upper side as ln(1 - normprob(-z)).
double num_lnnormprob(double z);
double num_invnorm(double p);             // invnorm(p)
double num_binorm(double h, double k, double r);   // binorm(h, k, r)
double num_nicholson_v(double h, double k);        // (internal) V(h, k), any signs
double num_nicholson_v_series(double h, double a); // (internal) V(h, a*h), 0 <= a <= 1
double num_atan(double x);                // atan(x)
double num_asin(double x);                // asin(x)
double num_acos(double x);                // acos(x)
double num_sin(double x);                 // sin(x)
double num_cos(double x);                 // cos(x)
double num_tan(double x);                 // tan(x): missing where cos(x) is exactly 0

// --- Gamma and related special functions ---
double num_lngamma(double x);             // lngamma(x): ln |Gamma(x)|
double num_lngamma_lanczos(double x);     // (internal) ln Gamma(x) for x > 1
double num_lngamma_correction(double x);  // (internal) ln Gamma(x) less Stirling's leading terms, x >= 10
double num_lngamma1p(double a);           // (internal) ln Gamma(1 + a) for |a| < 1, a kept unrounded
double num_lnfact(double n);              // lnfact(n)
double num_comb(double n, double k);      // comb(n, k)
double num_digamma(double x);             // digamma(x)
double num_trigamma(double x);            // trigamma(x)
double num_eabsk(double m, double s, double k);  // _Eabsk(m, s, k): E|X|^k, X ~ N(m, s^2)

// --- Incomplete beta; t, F and binomial distributions ---
double num_ibeta(double a, double b, double x);     // ibeta(a, b, x)
double num_ibeta_cf(double a, double b, double x);  // (internal) continued fraction
double num_ibeta_xy(double a, double b, double x, double y);  // (internal) I_x(a, b), y = 1 - x as computed
double num_tprob(double t, double df);              // tprob(df, t): two-tailed
double num_invt(double p, double df);               // invt(df, p)
double num_fprob(double f, double df1, double df2); // fprob(df1, df2, F): upper tail
double num_invfprob(double df1, double df2, double p);  // invfprob(df1, df2, p)
double num_binomial(double n, double k, double p);  // Binomial(n, k, p): P(X >= k)
double num_invbinomial(double n, double k, double p);   // invbinomial(n, k, P)

// --- Incomplete gamma; chi-squared distributions ---
double num_gammap(double a, double x);                       // gammap(a, x)
// (internal) ln P(a, x), or ln Q(a, x) = ln(1 - P(a, x)) when upper: each tail
// computed as itself; -inf for a tail below the smallest double, missing on
// a domain error.
double num_gamma_ln_tail(double a, double x, bool upper);
double num_invgammap(double a, double p);                    // invgammap(a, p)
double num_chiprob(double x, double df);                     // chiprob(df, x): upper tail
double num_invchi(double df, double p);                      // invchi(df, p)
double num_nchi(double df, double lambda, double x);         // nchi(df, lambda, x)
double num_invnchi(double df, double lambda, double p);      // invnchi(df, lambda, p)
double num_npnchi(double df, double x, double p);            // npnchi(df, x, p)
