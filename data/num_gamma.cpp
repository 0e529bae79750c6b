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

// ln Gamma(x) less Stirling's leading terms, (x - 1/2) ln x - x + ln sqrt(2 pi),
// for x >= 10 from the rest of Stirling's series (its terms are below 1e-17
// past these at x = 10). A log-gamma of a large x would lose the digits of
// differences such as a ln x - x - ln Gamma(a) that these keep.
double num_lngamma_correction(double x)
{
    static constexpr double COEF[] = {1.0 / 12, -1.0 / 360, 1.0 / 1260, -1.0 / 1680, 1.0 / 1188,
                                      -691.0 / 360360, 1.0 / 156, -3617.0 / 122400};
    const double v = 1 / (x * x);
    double s = 0;
    for (int i = 7; i >= 0; --i) s = s * v + COEF[i];
    return s / x;
}

// zeta(n) - 1 for n = 2..30.
static constexpr double ZETA_M1[29] = {
    0.6449340668482264,    0.2020569031595943,    0.08232323371113819,   0.03692775514336993,
    0.01734306198444914,   0.008349277381922827,  0.00407735619794434,   0.0020083928260822143,
    0.0009945751278180853, 0.0004941886041194645, 0.0002460865533080483, 0.00012271334757848915,
    6.124813505870483e-05, 3.058823630702049e-05, 1.528225940865187e-05, 7.637197637899763e-06,
    3.81729326499984e-06,  1.908212716553939e-06, 9.539620338727962e-07, 4.769329867878064e-07,
    2.38450502727733e-07,  1.1921992596531106e-07, 5.960818905125948e-08, 2.980350351465228e-08,
    1.4901554828365043e-08, 7.45071178983543e-09, 3.725334024788457e-09, 1.862659723513049e-09,
    9.313274324196682e-10};
// Below this a, ln Gamma(1 + a) comes from its series about 1.
static constexpr double LNGAMMA1P_SERIES_BELOW = 0.5;

double num_lngamma1p(double a)
{
    // Forming 1 + a would round away the digits of a small a, so below one
    // half ln Gamma(1 + a) is -ln(1 + a) + a (1 - Euler's constant) + the sum
    // over n >= 2 of (-a)^n (zeta(n) - 1) / n, whose terms fall by a/2.
    if (std::fabs(a) >= LNGAMMA1P_SERIES_BELOW) return std::lgamma(1 + a);
    double s = 0, pw = -a;
    for (int i = 0; i < 29; ++i) {
        pw *= -a;
        s += ZETA_M1[i] * pw / (i + 2);
    }
    return -std::log1p(a) + a * (1 + EULER_NEG) + s;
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

namespace {

constexpr double LN_PI = 1.1447298858494002;
constexpr double LN_2 = 0.6931471805599453;

// The absolute moments add positive terms only, so they stop on a term below
// this share of the sum, and give up (missing) after this many terms.
constexpr double EABSK_TOLERANCE = 1e-17;
constexpr long EABSK_MAX_TERMS = 200000;
// Up to this |m|/s the moment of a fractional or odd k is the series of
// positive terms of the confluent hypergeometric form; beyond it the mass of
// the normal below 0, about exp(-t^2/2), is far below the rounding of the
// moment, which is then that of X itself.
constexpr double EABSK_SERIES_T = 12;
// Sums of positive terms are rescaled by this factor before they overflow.
constexpr double EABSK_RESCALE = 1e-280;
constexpr double EABSK_RESCALE_AT = 1e280;
constexpr double EABSK_LN_RESCALE = 644.7238260383328;  // -ln(1e-280)

// x * direct where that product is a finite number other than 0, else
// x * exp(ln_direct) (direct's logarithm) where it is finite; missing when
// neither is.
double scaled(double x, double direct, double ln_direct)
{
    double v = x * direct;
    if (!std::isfinite(v) || v == 0) v = std::exp(std::log(x) + ln_direct);
    return std::isfinite(v) ? v : MISSING;
}

// (k-1)!! s^k = 2^(k/2) Gamma((k+1)/2) / sqrt(pi) s^k: the moment of m = 0.
// Returns its direct value (infinite or 0 where that overflows) and its
// logarithm.
double zero_mean_moment(double s, double k, double* ln)
{
    const double a = (k + 1) / 2;
    *ln = (k / 2) * LN_2 + std::lgamma(a) - 0.5 * LN_PI + k * std::log(s);
    if (std::fmod(k, 2) == 0 && k < 300) {
        double f = 1;
        for (double i = k - 1; i > 1; i -= 2) f *= i;
        return f * std::pow(s, k);
    }
    return a < 170 ? std::pow(2, k / 2) * std::tgamma(a) / std::sqrt(PI) * std::pow(s, k) : 0;
}

// The moment of an even k: E(X)^k of N(m, s^2), with t = |m|/s, the sum over
// j of C(k, 2j) t^(k-2j) (2j-1)!! of positive terms, times s^k. It is summed
// from its largest end: from t^k down when t >= 1, from (k-1)!! up when not.
double even_moment(double am, double s, double k)
{
    const double t = am / s;
    const double half = k / 2;
    if (t >= 1) {
        // m^k times the sum over j of C(k, 2j) (2j-1)!! / t^(2j).
        double term = 1, sum = 1;
        for (double j = 0; j < half; ++j) {
            if (j == EABSK_MAX_TERMS) return MISSING;
            const double ratio = (k - 2 * j) * (k - 2 * j - 1) / ((2 * j + 2) * t * t);
            term *= ratio;
            sum += term;
            // The ratios fall with j: past the largest term the rest is
            // below the rounding.
            if (ratio < 1 && term < EABSK_TOLERANCE * sum) break;
        }
        return scaled(sum, std::pow(am, k), k * std::log(am));
    }
    // s^k (k-1)!! times the sum over j of the terms relative to the last.
    double term = 1, sum = 1;
    long steps = 0;
    for (double j = half; j > 0; --j) {
        if (++steps == EABSK_MAX_TERMS) return MISSING;
        const double ratio = 2 * j * t * t / ((k - 2 * j + 2) * (k - 2 * j + 1));
        term *= ratio;
        sum += term;
        if (ratio < 1 && term < EABSK_TOLERANCE * sum) break;
    }
    double ln = 0;
    const double direct = zero_mean_moment(s, k, &ln);
    return scaled(sum, direct, ln);
}

// E|Z + t|^k for Z standard normal and t >= 0 as
// 2^(k/2) Gamma((k+1)/2) / sqrt(pi) exp(-t^2/2) M((k+1)/2, 1/2, t^2/2),
// M the confluent hypergeometric series, whose terms are all positive.
// Returns the sum of the series with the logarithm of its scale; false
// after too many terms.
bool series_moment(double t, double k, double* sum_out, double* ln_scale_out)
{
    const double z = t * t / 2;
    const double a = (k + 1) / 2;
    double term = 1, sum = 1, ln_scale = 0;
    for (long n = 0;; ++n) {
        if (n == EABSK_MAX_TERMS) return false;
        term *= (a + n) * z / ((n + 0.5) * (n + 1));
        sum += term;
        if (sum > EABSK_RESCALE_AT) {
            sum *= EABSK_RESCALE;
            term *= EABSK_RESCALE;
            ln_scale += EABSK_LN_RESCALE;
        }
        // Past the largest term the terms fall faster than geometrically.
        if (n > z && term < EABSK_TOLERANCE * sum) break;
    }
    *sum_out = sum;
    *ln_scale_out = ln_scale - z;
    return true;
}

// E(Z + t)^k / t^k for t far above 0, from the expansion
// sum over j of C(k, 2j) (2j-1)!! / t^(2j): it ends for a whole k and is
// asymptotic otherwise. Missing when its terms grow again before they fall
// below the rounding of the sum.
double expansion_moment(double t, double k)
{
    double term = 1, sum = 1, last = 1;
    for (double j = 0;; ++j) {
        if (j == EABSK_MAX_TERMS) return MISSING;
        term *= (k - 2 * j) * (k - 2 * j - 1) / ((2 * j + 2) * t * t);
        if (term == 0) break;
        sum += term;
        if (std::fabs(term) < EABSK_TOLERANCE * sum) break;
        if (2 * j > k && std::fabs(term) > last) return MISSING;
        last = std::fabs(term);
    }
    return sum > 0 ? sum : MISSING;
}

}  // namespace

double num_eabsk(double m, double s, double k)
{
    if (is_missing(m) || is_missing(s) || is_missing(k)) return MISSING;
    if (s <= 0 || k < 0) return MISSING;
    if (k == 0) return 1;
    const double t = m / s;
    if (binary_exponent(t) == 1024) return MISSING;
    const double am = std::fabs(m);
    // An even k: the moment of X itself, a polynomial of positive terms.
    if (k <= 9007199254740992.0 && std::fmod(k, 2) == 0) return even_moment(am, s, k);
    const double at = am / s;
    if (at > EABSK_SERIES_T) {
        const double rel = expansion_moment(at, k);
        if (rel != MISSING) return scaled(rel, std::pow(am, k), k * std::log(am));
    }
    double sum = 0, ln_scale = 0, ln = 0;
    if (!series_moment(at, k, &sum, &ln_scale)) return MISSING;
    const double direct = zero_mean_moment(s, k, &ln);
    return scaled(sum, ln_scale == 0 ? direct : direct * std::exp(ln_scale), ln + ln_scale);
}
