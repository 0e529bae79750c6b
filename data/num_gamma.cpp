// Log-gamma, log factorials, binomial coefficients, digamma, trigamma and normal absolute moments.
#include "data/numeric.h"

#include <cmath>
#include <cstring>

#include "data/missing.h"

static constexpr double PI = 3.141592653589793;
static constexpr double EULER_NEG = -0.5772156649015329;

// Six-term Lanczos series with gamma = 5: relative accuracy about 1e-10.
static constexpr double LANCZOS_COEF[6] = {76.18009173, -86.50532033, 24.01409822,
                                           -1.231739516, 0.00120858003, -5.36382e-06};
static constexpr double LANCZOS_SHIFT = 5.5;
static constexpr double LANCZOS_SCALE = 2.50662827465;

// zeta(n) - 1 for the series of digamma and trigamma about 1.
static constexpr double ZETA2_M1 = 0.644934066848;
static constexpr double ZETA3_M1 = 0.20205690316;
static constexpr double ZETA4_M1 = 0.082323233711;
// zeta(2k+1) - 1 for k = 1..9.
static constexpr double ZETA_ODD_M1[9] = {0.20205690316, 0.036927755143, 0.008349277382,
                                          0.002008392826, 0.000494188604, 0.000122713348,
                                          3.0588236e-05,  7.637198e-06,   1.908213e-06};
// k * (zeta(2k+1) - 1) for k = 1..9.
static constexpr double TRIGAMMA_COEF[9] = {0.20205690316, 0.073855510287, 0.025047832146,
                                            0.008033571304, 0.00247094302,  0.00073628008,
                                            0.00021411765,  6.1097581e-05,  1.7173914e-05};
// 2, 3 and 4 times zeta(n) - 1 for n = 3, 4, 5.
static constexpr double TRIGAMMA_SMALL[3] = {0.404113806319, 0.246969701133, 0.147711020573};

// Whole numbers given as doubles may be off by this much, relative.
static constexpr double WHOLE_TOLERANCE = 1e-5;
// Factorials up to 166! are formed as exact-enough products; beyond, lngamma.
static constexpr double LNFACT_PRODUCT_MAX = 166;
// ln(1e300): binomial coefficients that may exceed 1e300 are refused.
static constexpr double LN_1E300 = 690.7755278982137;

// Absolute-moment series: terms at most and the relative stop tolerance.
static constexpr int EABSK_MAX_TERMS = 1000;
static constexpr double EABSK_TOLERANCE = 1e-14;

static int binary_exponent(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<int>((bits >> 52) & 0x7ff) - 1023;
}

double num_lngamma_lanczos(double x)
{
    double y = x - 1;
    double u = y + LANCZOS_SHIFT;
    u = (y + 0.5) * std::log(u) - u;
    double s = 1;
    for (double c : LANCZOS_COEF) {
        y = y + 1;
        s = s + c / y;
    }
    return u + std::log(LANCZOS_SCALE * s);
}

double num_lngamma(double x)
{
    if (x >= MISSING || x < -2147483648.0) return MISSING;
    if (x == 1 || x == 2) return 0;
    if (x > 1) return num_lngamma_lanczos(x);
    if (x == std::floor(x)) return MISSING;
    // Reflection: ln |Gamma(x)| = ln(pi t) - ln |sin(pi x)| - ln Gamma(1 + t)
    // with t = 1 - x. |sin(pi x)| is taken as |sin(pi r)| with r = x - round(x),
    // which is exact: a form such as sin(pi (1 - x)) would round 1 - x first
    // and lose every digit of an x near 0 or near a negative whole number.
    // Below 1e-8, sin(pi r) is pi r to double precision, and its logarithm
    // is taken as a sum so that a subnormal r keeps its digits too.
    double t = 1 - x;
    double r = std::fabs(x - std::nearbyint(x));
    double l1 = num_ln_m(PI * t);
    double l2 = r < 1e-8 ? std::log(PI) + num_ln_m(r) : num_ln_m(num_sin(PI * r));
    if (l1 == MISSING || l2 == MISSING) return MISSING;
    return l1 - l2 - num_lngamma_lanczos(1 + t);
}

// Rounds a double that stands for a whole number; false when it is not one.
static bool whole_number(double v, double* r)
{
    *r = num_round_to(v, 1);
    return std::fabs(*r - v) / (*r > 1 ? *r : 1) < WHOLE_TOLERANCE;
}

double num_lnfact(double n)
{
    if (is_missing(n)) return MISSING;
    double r;
    if (!whole_number(n, &r) || r < 0) return MISSING;
    if (r == 0) return 0;
    if (r > LNFACT_PRODUCT_MAX) return num_lngamma(r + 1);
    double prod = 1;
    for (double i = 2; i <= r; i++) prod *= i;
    return std::log(prod);
}

double num_comb(double n, double k)
{
    if (is_missing(n) || is_missing(k)) return MISSING;
    double nn, kk;
    if (!whole_number(n, &nn) || !whole_number(k, &kk)) return MISSING;
    if (nn < 0 || kk < 0 || kk > nn) return MISSING;
    if (nn - kk < kk) kk = nn - kk;
    if (nn == 0 || kk == 0) return 1;
    if (nn > 1000) {
        double bound = (nn + 1) * std::log(nn + 1) - (nn - kk + 1) * std::log(nn - kk + 1)
                       - kk * std::log(kk) - 1;
        if (bound > LN_1E300) return MISSING;
    }
    double r = nn - kk + 1;
    // The running value only grows; once it overflows the result is missing.
    // (For huge n the bound above can round to nothing, and k may be huge.)
    for (double i = 2; i <= kk; i++) {
        r = r * (nn - kk + i) / i;
        if (r >= MISSING) return MISSING;
    }
    return num_round_to(r, 1);
}

double num_digamma(double x)
{
    if (is_missing(x)) return MISSING;
    if (x == 0 || (x < 0 && x == std::floor(x)) || x < -1e7) return MISSING;
    if (x < 0.5) return num_digamma(1 - x) - PI / num_tan(PI * x);
    double y = x - 1;
    if (x <= 1.5) {
        if (std::fabs(y) <= 0.001)
            return (EULER_NEG + y / x) + y * (ZETA2_M1 - y * (ZETA3_M1 - y * ZETA4_M1));
        double v = (1 + EULER_NEG) + 0.5 / y - (PI / 2) / num_tan(PI * y) - 1 / (1 - y * y);
        double y2 = y * y;
        double yp = y2;
        for (double c : ZETA_ODD_M1) {
            v -= c * yp;
            yp *= y2;
        }
        return v;
    }
    if (x < 2.5) return 1 / y + num_digamma(y);
    if (x <= 10) {
        int n = static_cast<int>(x) - 1;
        double z = x - n;
        double sum = 0;
        for (int i = 0; i < n; i++) sum += 1 / (z + i);
        return sum + num_digamma(z);
    }
    double w = 1 / x;
    double v = w * w;
    return std::log(x) - 0.5 * w
           - v * 0.083333333333
                 * (1 - v * (0.1 - v * (0.047619047619 - v * (0.05 - v * 0.090909090909))));
}

double num_trigamma(double x)
{
    if (is_missing(x)) return MISSING;
    if (std::fabs(x) < 1e-153 || (x < 0 && x == std::floor(x)) || x < -1e7) return MISSING;
    if (x < 0.5) {
        double b = PI / num_sin(PI * x);
        return b * b - num_trigamma(1 - x);
    }
    double y = x - 1;
    if (x <= 1.5) {
        if (std::fabs(y) <= 0.001)
            return (1 / (x * x) + ZETA2_M1)
                   - y * (TRIGAMMA_SMALL[0] - y * (TRIGAMMA_SMALL[1] - y * TRIGAMMA_SMALL[2]));
        double a = 1 / (1 - y * y);
        double b = PI / num_sin(PI * y);
        double v = (-0.5 / (y * y) - 2 * y * a * a) + 0.5 * b * b;
        double y2 = y * y;
        double yp = y;    // y^(2k-1)
        for (double c : TRIGAMMA_COEF) {
            v -= c * 2 * yp;
            yp *= y2;
        }
        return v;
    }
    if (x < 2.5) return num_trigamma(y) - 1 / (y * y);
    if (x <= 10) {
        int n = static_cast<int>(x) - 1;
        double sum = 0;
        for (int i = 1; i <= n; i++) sum += 1 / ((x - i) * (x - i));
        return num_trigamma(x - n) - sum;
    }
    double w = 1 / x;
    double v = w * w;
    return w * ((1 + 0.5 * w)
                + v * 0.166666666667
                      * (1 - v * (0.2 - v * (0.142857142857 - v * (0.2 - v * 0.454545454545)))));
}

// Sign of Gamma(h) for h not a pole: negative on (-1, 0), (-3, -2), ...
static double gamma_sign(double h)
{
    if (h > 0) return 1;
    return static_cast<long long>(std::floor(-h)) % 2 == 0 ? -1 : 1;
}

double num_eabsk_series(double t, double k)
{
    double lk = num_lngamma(k + 1);
    if (lk == MISSING) return MISSING;
    double sum = 0;
    double rel = 1;
    for (int j = 0; rel > EABSK_TOLERANCE; j++) {
        if (j == EABSK_MAX_TERMS) return MISSING;
        double h = (k - j) / 2 + 1;
        double rh = num_round_to(h, 1);
        if (std::fabs(rh - h) / (std::fabs(h) + 1) < 1e-12 && rh <= 0) continue;  // pole of Gamma(h)
        double p = num_pow_m(-t, j);
        double q = num_pow_m(2, h);
        double f = num_lnfact(j);
        double g = num_lngamma(h);
        if (p == MISSING || q == MISSING || f == MISSING || g == MISSING) return MISSING;
        double e = num_exp_m(f - lk + g);
        if (e == MISSING || e == 0 || q == 0) return MISSING;
        // lngamma gives ln |Gamma(h)|; the sign is carried so that the sum is
        // the absolute moment also for odd k.
        double term = gamma_sign(h) * ((p / q) / e);
        if (binary_exponent(term) == 1024) return MISSING;
        sum = sum + term;
        if (sum == 0) return MISSING;
        rel = std::fabs(term / sum);
        if (binary_exponent(rel) == 1024) return MISSING;
    }
    return sum;
}

double num_eabsk(double m, double s, double k)
{
    if (is_missing(m) || is_missing(s) || is_missing(k)) return MISSING;
    if (s <= 0 || k < 0) return MISSING;
    if (k == 0) return 1;
    double t = m / s;
    if (binary_exponent(t) == 1024) return MISSING;
    double u = num_eabsk_series(t, k);
    double v = num_eabsk_series(-t, k);
    if (u == MISSING || v == MISSING) return MISSING;
    return (u + v) * num_pow_m(s, k);
}
